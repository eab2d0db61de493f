/*
 * Builds the application's folder paths from a single data root, either set by setDataRoot or
 * taken from the user's data folder. The path functions only compose strings; prepareDataRoot
 * creates the root and proves it writable. The root and the error-page provider share one mutex,
 * which is released before other code is called.
 */
#include "foundation/files/AppFolders.h"

#include "foundation/files/AppInfoUtil.h"
#include "foundation/files/FilePaths.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FolderState {
    std::mutex mutex;
    QString root;
    std::function<QString()> errorPages;
};

FolderState& state()
{
    // Allocated once and never destroyed, so the folder functions still work while other static
    // objects are being destroyed.
    static FolderState* s = new FolderState;
    return *s;
}

QString defaultRoot()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    joinPath(base, QStringLiteral("brisenda/"));
    return base;
}

// Appends without adding a separator, so base must already end in a slash.
QString under(QString base, const char* relative)
{
    base.append(QLatin1String(relative));
    return base;
}

} // namespace

void setDataRoot(const QString& dir)
{
    // cleanPath drops a trailing slash, which is put back below because under relies on it. An
    // empty dir clears the setting and brings the default root back.
    QString root = dir.isEmpty() ? QString() : QDir::cleanPath(QDir(dir).absolutePath());
    if (!root.isEmpty())
        ensureTrailingSlash(root);
    std::lock_guard<std::mutex> lock(state().mutex);
    state().root = root;
}

QString dataRoot()
{
    {
        // The inner block gives up the lock before the default is worked out.
        std::lock_guard<std::mutex> lock(state().mutex);
        if (!state().root.isEmpty())
            return state().root;
    }
    return defaultRoot();
}

bool prepareDataRoot(QString& error)
{
    const QString root = dataRoot();
    const QByteArray native = QFile::encodeName(root);
    // mkdir -p, keeping the reason of the first failure.
    QByteArray partial;
    // For "/srv/data/" this creates "/srv" and then "/srv/data"; the empty parts around the outer
    // slashes are skipped.
    for (const QByteArray& part : native.split('/')) {
        if (part.isEmpty())
            continue;
        partial += '/' + part;
        // An existing entry is accepted whatever it is, even a plain file, which is why stat
        // checks the final path afterwards. New folders are open to their owner only.
        if (::mkdir(partial.constData(), 0700) != 0 && errno != EEXIST) {
            error = QStringLiteral("cannot create the data folder %1: %2").arg(root, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    struct stat st;
    if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = QStringLiteral("the data folder %1 is not a folder").arg(root);
        return false;
    }
    // The root ends in a slash, so the probe lies inside it. mkstemp replaces the X characters in
    // place, and probe then holds the real name for unlink.
    QByteArray probe = native + ".write-test-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) {
        error = QStringLiteral("cannot write in the data folder %1: %2").arg(root, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    ::close(fd);
    ::unlink(probe.constData());
    return true;
}

// Takes the root from AppInfoUtil, whereas the caches and pictures folders start directly from
// dataRoot.
QString dataRootPath() { return AppInfoUtil::instance().documentsPath(); }
QString configDirectory() { return under(dataRootPath(), "BrisendaConfig/"); }
QString configurationDirectory() { return under(dataRootPath(), "Configuration/"); }

QString productDataDirectory()
{
    QString path = dataRootPath();
    joinPath(path, QStringLiteral("Brisenda/"));
    return path;
}

QString settingDirectory() { return under(dataRootPath(), "Brisenda/setting/"); }
QString faviconDirectory() { return under(productDataDirectory(), "favicon/"); }
QString myNaviDirectory() { return under(productDataDirectory(), "MyNavi/"); }
QString appCenterDirectory() { return under(productDataDirectory(), "appcenter/"); }
QString tempDirectory() { return under(productDataDirectory(), "Temp/"); }
QString formDirectory() { return under(configDirectory(), "Form/"); }
// Parent of the page, sub-resource, cookie and flash folders, so changing it moves them all.
QString cachesRoot() { return under(dataRoot(), "Library/Caches/"); }
QString subResourceMetaDataDirectory() { return under(cachesRoot(), "SubResMetaData/"); }
QString subResourceDirectory() { return under(cachesRoot(), "SubRes/"); }
QString pageResourceDirectory() { return under(cachesRoot(), "PageRes/"); }
QString pageMetaDataDirectory() { return under(cachesRoot(), "MetaData/"); }
QString cookieDirectory() { return under(cachesRoot(), "Cookie/"); }
QString picturesDirectory() { return under(dataRoot(), "Pictures/"); }

// Under the caches root rather than the file-system root: a cache the system
// may rebuild, in a folder it can always write.
QString flashDirectory()
{
    QString path = cachesRoot();
    joinPath(path, QStringLiteral("flash"));
    // Later parts are appended directly, so the path must end in a slash like the others.
    ensureTrailingSlash(path);
    return path;
}

QString storageRootPath()
{
    FileSystemInfo info;
    // Starts from a kind other than 0, so the data root is used unless fileSystemInfo sets kind to
    // 0.
    info.kind = 2;
    fileSystemInfo(info);
    return info.kind == 0 ? info.rootPath : dataRootPath();
}

QString errorPageDirectory()
{
    std::function<QString()> provider;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        // The provider is copied under the lock and called after it is released. A provider that
        // calls dataRoot would otherwise wait for a mutex its own thread holds.
        provider = state().errorPages;
    }
    return provider ? provider() : QString();
}

void setErrorPageDirectoryProvider(std::function<QString()> provider)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    // An empty function removes the provider, and errorPageDirectory then returns an empty string.
    state().errorPages = std::move(provider);
}
