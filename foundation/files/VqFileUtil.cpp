/*
 * Moves, copies, removes and inspects files and folders through POSIX calls. Class methods turn a
 * path into native form with native() and leave the tree work to recursive helpers in the unnamed
 * namespace. Copying and removing judge entries by lstat and so act on links themselves, while
 * size and time queries use stat and describe what a link points to. A copy that fails midway has
 * its partial target removed before false is answered. Free functions such as moveFile forward to
 * the one shared instance.
 */
#include "foundation/files/VqFileUtil.h"

#include "foundation/files/FilePaths.h"

#include <QFile>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string native(const QString& path)
{
    return nativePath(normalizeFilePath(path)).toStdString();
}

bool exists(const std::string& path)
{
    // lstat counts a dangling link as present, so move and copy refuse it as a target instead of
    // replacing it.
    struct stat st;
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

// The names are collected and the handle closed before anything is returned, so callers can delete
// entries or recurse without changing a directory that is still being read, or holding one handle
// per level. A folder that cannot be opened gives an empty list; in removeTree the later rmdir
// then fails if the folder holds anything.
std::vector<std::string> entriesOf(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        // Recursing into "." or ".." would loop or climb out of the tree.
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// The folder must not be empty, since back() is undefined on an empty string. "/" and "a" give
// "/a"; "/x" and "a" give "/x/a".
std::string child(const std::string& folder, const std::string& name)
{
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Folder paths end with "/", and lstat("link/") follows the link: the
// separators go before the first lstat so a link is seen as a link.
std::string withoutTrailingSeparators(std::string path)
{
    // Stopping at one character keeps the root: "/a//" becomes "/a", but "/" stays "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// lstat throughout: a symbolic link is removed itself, never descended.
bool removeTree(const std::string& given)
{
    const std::string path = withoutTrailingSeparators(given);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode))
        return ::unlink(path.c_str()) == 0;
    bool ok = true;
    // The recursive call stands before "&& ok" so that it still runs after an earlier failure: as
    // much as possible is removed, and the failure is still reported.
    for (const std::string& name : entriesOf(path))
        ok = removeTree(child(path, name)) && ok;
    // Children have to go first because rmdir accepts only an empty folder.
    return ::rmdir(path.c_str()) == 0 && ok;
}

bool copyRegular(const std::string& from, const std::string& to, mode_t mode)
{
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    // O_EXCL refuses a target that appeared after the caller's check, so an existing file is not
    // truncated and the unlink below can only hit a file created here. The mask drops the set-id
    // and sticky bits; the umask may narrow the rest.
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        // A signal interrupted the call before any data moved; the same read is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        // write may take fewer bytes than asked. If 40000 of 65536 are accepted, the next round
        // starts at offset 40000 with 25536 left.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buffer + done, n - done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        // The break above leaves only the inner loop; this one ends the copy.
        if (!ok)
            break;
    }
    ::close(in);
    // Some file systems report a delayed write error only at close, so its result counts towards
    // success.
    if (::close(out) != 0)
        ok = false;
    if (!ok)
        ::unlink(to.c_str());
    return ok;
}

bool copyTree(const std::string& from, const std::string& to)
{
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode)) {
        // readlink adds no terminating zero and answers the byte count, hence the resize. The link
        // text is copied unchanged, so a relative link is resolved from its new place.
        std::string target(4096, '\0');
        ssize_t n = ::readlink(from.c_str(), target.data(), target.size());
        if (n < 0)
            return false;
        target.resize(n);
        return ::symlink(target.c_str(), to.c_str()) == 0;
    }
    if (!S_ISDIR(st.st_mode))
        return copyRegular(from, to, st.st_mode);
    // mkdir fails when the target exists, so two folders are not merged.
    if (::mkdir(to.c_str(), st.st_mode & 0777) != 0)
        return false;
    bool ok = true;
    for (const std::string& name : entriesOf(from))
        ok = copyTree(child(from, name), child(to, name)) && ok;
    return ok;
}

// Works from the leaf upwards: for "/a/b/c" with only "/a" present, the call for "/a/b" finds its
// parent, creates "b", and then "c" is created here.
bool makeDirectories(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty())
        return false;
    struct stat st;
    // stat follows links, so a link to a folder serves as a folder, while a regular file in the
    // way answers false.
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    size_t slash = path.rfind('/');
    // The recursion ends at a relative name without a slash and at a child of the root, where the
    // slash is at position 0.
    if (slash != std::string::npos && slash > 0 && !makeDirectories(path.substr(0, slash)))
        return false;
    // EEXIST is accepted because another process may create the folder between the stat and this
    // call.
    return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

} // namespace

VqFileUtil& VqFileUtil::instance()
{
    // The object is deliberately left undeleted, so it can still be used while other static
    // objects are destroyed at exit.
    static VqFileUtil* util = new VqFileUtil;
    return *util;
}

bool VqFileUtil::move(const QString& from, const QString& to)
{
    std::string source = native(from), target = native(to);
    // rename would silently replace an existing file, so the target is checked first.
    if (!exists(source) || target.empty() || exists(target))
        return false;
    if (::rename(source.c_str(), target.c_str()) == 0)
        return true;
    // Only EXDEV, a rename between file systems, can be solved by copying; other errors are final.
    if (errno != EXDEV)
        return false;
    // Across file systems: copy, then remove the source.
    if (!copyTree(source, target)) {
        removeTree(target);
        return false;
    }
    // False here means that the copy is complete but part of the source is still there.
    return removeTree(source);
}

bool VqFileUtil::remove(const QString& path)
{
    std::string target = native(path);
    return !target.empty() && removeTree(target);
}

bool VqFileUtil::removeDirectory(const QString& path, bool recursive)
{
    return recursive && remove(path);
}

bool VqFileUtil::createDirectory(const QString& path, bool withIntermediates)
{
    std::string target = native(path);
    if (target.empty())
        return false;
    if (withIntermediates)
        return makeDirectories(target);
    // Without intermediates an existing folder answers false, whereas makeDirectories answers true
    // for one.
    while (target.size() > 1 && target.back() == '/')
        target.pop_back();
    return ::mkdir(target.c_str(), 0755) == 0;
}

bool VqFileUtil::fileExists(const QString& path)
{
    return exists(native(path));
}

bool VqFileUtil::directoryExists(const QString& path)
{
    return exists(native(path));
}

bool VqFileUtil::copy(const QString& from, const QString& to)
{
    std::string source = native(from), target = native(to);
    if (target.empty() || exists(target))
        return false;
    // A missing source needs no check of its own: copyTree fails at its first lstat, before
    // creating anything.
    if (copyTree(source, target))
        return true;
    removeTree(target);
    return false;
}

// seconds is written only on success; fileSize treats bytes the same way.
bool VqFileUtil::modificationTime(const QString& path, int64_t& seconds)
{
    struct stat st;
    std::string target = native(path);
    if (target.empty() || ::stat(target.c_str(), &st) != 0)
        return false;
    seconds = st.st_mtim.tv_sec;
    return true;
}

bool VqFileUtil::fileSize(const QString& path, int64_t& bytes)
{
    struct stat st;
    std::string target = native(path);
    if (target.empty() || ::stat(target.c_str(), &st) != 0)
        return false;
    bytes = st.st_size;
    return true;
}

bool moveFile(const QString& from, const QString& to) { return VqFileUtil::instance().move(from, to); }
bool copyFile(const QString& from, const QString& to) { return VqFileUtil::instance().copy(from, to); }
bool removeFile(const QString& path) { return VqFileUtil::instance().remove(path); }
bool fileExists(const QString& path) { return VqFileUtil::instance().fileExists(path); }
bool directoryExists(const QString& path) { return VqFileUtil::instance().directoryExists(path); }

// Takes the path as given, without native(). Because stat follows links, a dangling link answers
// false.
bool isExistingFile(const QString& path)
{
    struct stat info;
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}
bool createDirectory(const QString& path) { return VqFileUtil::instance().createDirectory(path, true); }

bool removeDirectory(const QString& path, bool recursive)
{
    if (path.isEmpty())
        return false;
    QString folder = path;
    if (!folder.endsWith(QLatin1Char('\\')))
        folder.append(QLatin1Char('\\'));
    return VqFileUtil::instance().removeDirectory(folder, recursive);
}

bool removeFileNormalized(const QString& path, bool recursive)
{
    if (path.isEmpty())
        return false;
    QString folder = path;
    ensureTrailingSlash(folder);
    return VqFileUtil::instance().removeDirectory(folder, recursive);
}

void removeDirectoryContents(const QString& path)
{
    std::string folder = withoutTrailingSeparators(native(path));
    if (folder.empty())
        return;
    struct stat st;
    // A link to a folder is not the folder: its target's contents stay.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    for (const std::string& name : entriesOf(folder))
        removeTree(child(folder, name));
}
