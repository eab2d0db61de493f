#include "foundation/files/WholeFileWriter.h"

#include "foundation/files/FilePaths.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

WholeFileWriter::WholeFileWriter(const QString& path)
    : m_path(normalizeFilePath(path))
{
}

WholeFileWriter::~WholeFileWriter()
{
    abandon();
}

bool WholeFileWriter::open()
{
    abandon();
    m_failed = false;
    if (m_path.isEmpty() || m_path.endsWith(QLatin1Char('/')))
        return false;
    QByteArray target = nativePath(m_path);
    m_tempPath = target + ".tmp-XXXXXX";
    m_fd = ::mkostemp(m_tempPath.data(), O_CLOEXEC);
    if (m_fd < 0) {
        m_tempPath.clear();
        return false;
    }
    // Keep the permissions of the file being replaced; new data files are private.
    struct stat st;
    mode_t mode = ::stat(target.constData(), &st) == 0 ? (st.st_mode & 0777) : 0600;
    ::fchmod(m_fd, mode);
    return true;
}

bool WholeFileWriter::write(const char* bytes, int64_t length)
{
    if (m_fd < 0 || m_failed || length < 0 || (!bytes && length > 0)) {
        m_failed = true;
        return false;
    }
    int64_t done = 0;
    while (done < length) {
        ssize_t n = ::write(m_fd, bytes + done, static_cast<size_t>(length - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_failed = true;
            return false;
        }
        done += n;
    }
    return true;
}

bool WholeFileWriter::commit()
{
    if (m_fd < 0)
        return false;
    bool ok = !m_failed && ::fsync(m_fd) == 0;
    ok = ::close(m_fd) == 0 && ok;
    m_fd = -1;
    if (ok)
        ok = ::rename(m_tempPath.constData(), nativePath(m_path).constData()) == 0;
    if (!ok) {
        ::unlink(m_tempPath.constData());
        m_tempPath.clear();
        return false;
    }
    m_tempPath.clear();
    // Make the rename itself durable.
    int slash = m_path.lastIndexOf(QLatin1Char('/'));
    QByteArray folder = slash > 0 ? nativePath(m_path.left(slash)) : QByteArray(slash == 0 ? "/" : ".");
    int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

void WholeFileWriter::abandon()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.isEmpty()) {
        ::unlink(m_tempPath.constData());
        m_tempPath.clear();
    }
}

bool writeWholeFile(const QString& path, const QByteArray& bytes)
{
    WholeFileWriter out(path);
    return out.open() && out.write(bytes) && out.commit();
}
