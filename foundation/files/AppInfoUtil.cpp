/*
 * Lists folders and measures volume space with POSIX calls. The free functions for listings and
 * for the data root's volume forward to the single AppInfoUtil object, whose two listing methods
 * share listEntries. freeDiskSpace instead asks a replaceable probe first, kept behind a mutex,
 * and calls statvfs itself when none is set. Both space queries climb from a folder that does not
 * exist yet to a parent that does, and fill the caller's record only after statvfs has succeeded.
 */
#include "foundation/files/AppInfoUtil.h"

#include "foundation/files/AppFolders.h"
#include "foundation/files/FilePaths.h"

#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

// Names are appended, so a list that already holds entries keeps them. folders must not be null; a
// null files means that everything but sub-folders is skipped.
bool listEntries(const QString& path, QStringList* folders, QStringList* files)
{
    QString folder = normalizeFilePath(path);
    if (folder.isEmpty())
        return false;
    ensureTrailingSlash(folder);
    DIR* dir = ::opendir(nativePath(folder).constData());
    if (!dir)
        return false;
    while (dirent* entry = ::readdir(dir)) {
        QString name = QString::fromUtf8(entry->d_name);
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        struct stat st;
        // stat follows symbolic links, so a link to a folder counts as a folder. A dangling link,
        // or an entry deleted since readdir named it, is left out without failing the listing.
        if (::stat(nativePath(folder + name).constData(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            folders->append(name);
        else if (files)
            files->append(name);
    }
    ::closedir(dir);
    return true;
}

struct FreeSpaceProbe {
    std::mutex mutex;
    std::function<bool(FileSystemInfo&, const QString&)> probe;
};

FreeSpaceProbe& freeSpaceProbe()
{
    static FreeSpaceProbe* probe = new FreeSpaceProbe; // lives to process exit
    return *probe;
}

} // namespace

AppInfoUtil& AppInfoUtil::instance()
{
    static AppInfoUtil* util = new AppInfoUtil;
    return *util;
}

QString AppInfoUtil::documentsPath() const
{
    return dataRoot() + QStringLiteral("Documents/");
}

bool AppInfoUtil::fileSystemInfo(FileSystemInfo& info) const
{
    // The data root may not exist yet: ask about its nearest existing parent.
    QString probe = dataRoot();
    struct statvfs vfs;
    while (::statvfs(nativePath(probe).constData(), &vfs) != 0) {
        // The ending slash must go first, or lastIndexOf would find it again and the path would
        // never get shorter. "/srv/app/data/" becomes "/srv/app/data", is cut after the slash at 8
        // and is tried next as "/srv/app/".
        stripTrailingSlash(probe);
        int slash = probe.lastIndexOf(QLatin1Char('/'));
        // Slash 0 ("/data") or -1 (a relative name) leaves no parent to cut back to, so the root
        // itself is asked.
        if (slash <= 0) {
            if (::statvfs("/", &vfs) != 0)
                return false;
            break;
        }
        probe.truncate(slash + 1);
    }
    // Block counts are in units of f_frsize and are widened before multiplying, so a 32-bit
    // product cannot overflow. f_bavail leaves out blocks reserved for privileged users.
    info.totalBytes = uint64_t(vfs.f_blocks) * vfs.f_frsize;
    info.freeBytes = uint64_t(vfs.f_bavail) * vfs.f_frsize;
    info.rootPath = documentsPath();
    info.kind = 0;
    return true;
}

bool AppInfoUtil::listDirectoryEntries(const QString& path, QStringList& folders, QStringList& files) const
{
    return listEntries(path, &folders, &files);
}

bool AppInfoUtil::listSubdirectories(const QString& path, QStringList& folders) const
{
    return listEntries(path, &folders, nullptr);
}

bool fileSystemInfo(FileSystemInfo& info) { return AppInfoUtil::instance().fileSystemInfo(info); }
bool listDirectoryEntries(const QString& path, QStringList& folders, QStringList& files)
{
    return AppInfoUtil::instance().listDirectoryEntries(path, folders, files);
}
bool listSubdirectories(const QString& path, QStringList& folders)
{
    return AppInfoUtil::instance().listSubdirectories(path, folders);
}
bool alwaysFalse(const QString& path) { return AppInfoUtil::instance().alwaysFalse(path); }

void setFreeDiskSpaceProbe(std::function<bool(FileSystemInfo&, const QString&)> probe)
{
    std::lock_guard<std::mutex> lock(freeSpaceProbe().mutex);
    freeSpaceProbe().probe = std::move(probe);
}

bool freeDiskSpace(FileSystemInfo& info, const QString& path)
{
    std::function<bool(FileSystemInfo&, const QString&)> probe;
    {
        // The probe is copied under the lock and run after its release, so a probe that calls
        // setFreeDiskSpaceProbe does not deadlock.
        std::lock_guard<std::mutex> lock(freeSpaceProbe().mutex);
        probe = freeSpaceProbe().probe;
    }
    // A probe's answer is final: when it is false, statvfs is not tried.
    if (probe)
        return probe(info, path);
    // The storage root is the data root, which holds documents and caches.
    const QString folder = path.isEmpty() ? dataRoot() : normalizeFilePath(path);
    // The folder may not exist yet: ask about its nearest existing parent.
    QString probePath = folder;
    struct statvfs vfs;
    while (::statvfs(nativePath(probePath).constData(), &vfs) != 0) {
        stripTrailingSlash(probePath);
        const int slash = probePath.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0) {
            if (::statvfs("/", &vfs) != 0)
                return false;
            break;
        }
        probePath.truncate(slash + 1);
    }
    info.totalBytes = uint64_t(vfs.f_blocks) * vfs.f_frsize;
    info.freeBytes = uint64_t(vfs.f_bavail) * vfs.f_frsize;
    info.rootPath = dataRoot();
    info.kind = 0;
    return true;
}

bool listDirectoryFiltered(const QString& path, QStringList& folders, QStringList& files)
{
    return listDirectoryEntries(path, folders, files);
}
