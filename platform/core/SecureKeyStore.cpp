/*
 * Hands out fixed-length random keys by name, each kept in its own file and made the first time it
 * is asked for. A lookup checks the name, tries to read the file, and only when no file exists
 * creates the folder and a new key. One process-wide mutex covers the folder override and the
 * whole read-or-make step, so threads take turns. Failure is reported as an empty array.
 */
#include "platform/core/SecureKeyStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <fcntl.h>
#include <mutex>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::mutex& lock()
{
    static std::mutex m;
    return m;
}

QString& folderOverride()
{
    static QString folder;
    return folder;
}

bool randomBytes(char* out, int length)
{
    int done = 0;
    while (done < length) {
        // getrandom may return fewer bytes than asked for, so each round continues after the bytes
        // already filled.
        const ssize_t n = getrandom(out + done, size_t(length - done), 0);
        if (n <= 0)
            return false;
        done += int(n);
    }
    return true;
}

bool makePrivateFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        return false;
    // mkpath also succeeds when the folder already exists, and a new folder's mode depends on the
    // umask, so the mode is set explicitly.
    return ::chmod(QFile::encodeName(path).constData(), 0700) == 0;
}

QByteArray readKey(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // Asking for one byte more than a key exposes a file that is too long: 33 bytes come back and
    // are refused instead of being cut to 32.
    const QByteArray bytes = file.read(SecureKeyStore::kKeyLength + 1);
    return bytes.size() == SecureKeyStore::kKeyLength ? bytes : QByteArray();
}

// Created exclusively with mode 0600, so no other process sees a partial or
// open key file.
QByteArray makeKey(const QString& path)
{
    QByteArray key(SecureKeyStore::kKeyLength, '\0');
    if (!randomBytes(key.data(), key.size()))
        return QByteArray();
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return QByteArray();
    const bool written = ::write(fd, key.constData(), size_t(key.size())) == key.size();
    const bool closed = ::close(fd) == 0;
    // A partial file must not stay: readKey() would refuse it, and its existence would keep key()
    // from making another.
    if (!written || !closed) {
        ::unlink(native.constData());
        return QByteArray();
    }
    return key;
}

// The name becomes a file name, so neither '/' nor '.' may pass. The ASCII test is needed because
// isLetterOrNumber() also accepts letters such as 'é'.
bool isKeyName(const QString& name)
{
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (QChar c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char('_'))
            return false;
    }
    return true;
}

} // namespace

void SecureKeyStore::setFolder(const QString& folder)
{
    std::lock_guard<std::mutex> guard(lock());
    folderOverride() = folder;
}

QString SecureKeyStore::folder()
{
    std::lock_guard<std::mutex> guard(lock());
    if (!folderOverride().isEmpty())
        return folderOverride();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/brisenda/keys");
}

QByteArray SecureKeyStore::key(const QString& name)
{
    if (!isKeyName(name))
        return QByteArray();
    // folder() takes the same non-recursive mutex, so it has to return before the guard below is
    // taken, or this thread would deadlock.
    const QString dir = folder();
    std::lock_guard<std::mutex> guard(lock());
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".key");
    QByteArray key = readKey(path);
    if (!key.isEmpty())
        return key;
    if (QFileInfo::exists(path) || !makePrivateFolder(dir))
        return QByteArray();
    key = makeKey(path);
    return key.isEmpty() ? readKey(path) : key; // another thread may have made it
}

} // namespace platform
