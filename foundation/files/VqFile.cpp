/*
 * Wraps one POSIX file descriptor with 64-bit positions and a state that guards the operations.
 * Both ways of opening end in openHandle, which alone sets the descriptor and moves the state to
 * Open; close moves it to Closed, after which the object can be opened again. Calls interrupted by
 * a signal are repeated in opening, reading and writing, so callers do not see EINTR.
 */
#include "foundation/files/VqFile.h"

#include "foundation/files/AppFolders.h"
#include "foundation/files/FilePaths.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

VqFile::~VqFile()
{
    close();
}

// Refuses while a file is open, so the caller must close first. A failed attempt leaves m_state as
// it was.
bool VqFile::openHandle(const QString& path, int flags)
{
    if (m_state == Open)
        return false;
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_path = normalizeFilePath(path);
    if (m_path.isEmpty())
        return false;
    int fd;
    do {
        // O_CLOEXEC keeps the descriptor out of programs started later. A created file is writable
        // by its owner and readable by others, less what the umask removes.
        fd = ::open(nativePath(m_path).constData(), flags | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    m_fd = fd;
    m_state = Open;
    return true;
}

bool VqFile::open(const QString& path, int mode)
{
    int flags;
    // The first matching flag decides and the rest are ignored: Read | Write (3) opens read only,
    // so reading and writing needs Update.
    if (mode & Update)
        flags = O_RDWR;
    else if (mode & Read)
        flags = O_RDONLY;
    else if (mode & Write)
        flags = O_WRONLY;
    else if (mode & Create)
        flags = O_RDWR | O_CREAT | O_TRUNC;
    else
        return false;
    return openHandle(path, flags);
}

bool VqFile::openOrCreate(const QString& path, int, bool recreate)
{
    // Without recreate, existing content stays and the position starts at 0.
    return openHandle(path, O_RDWR | O_CREAT | (recreate ? O_TRUNC : 0));
}

QString VqFile::fileName() const
{
    if (m_state != Open)
        return QString();
    return m_path.mid(m_path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString VqFile::fullPath() const
{
    if (m_state != Open)
        return QString();
    if (m_path.startsWith(QLatin1Char('/')))
        return m_path;
    QString full = dataRootPath();
    joinPath(full, m_path);
    return full;
}

int64_t VqFile::size() const
{
    if (m_state != Open)
        return -1;
    struct stat st;
    if (::stat(nativePath(m_path).constData(), &st) != 0)
        return -1;
    return st.st_size;
}

int64_t VqFile::truncate(int64_t length)
{
    if (m_state != Open || length < 0)
        return -1;
    // A greater length extends the file with zero bytes. The file position does not move.
    if (::ftruncate(m_fd, length) != 0)
        return -1;
    return size();
}

int64_t VqFile::seek(int origin, int64_t& offset)
{
    if (m_state != Open)
        return -1;
    off_t position;
    switch (origin) {
    case FromStart: position = ::lseek(m_fd, offset, SEEK_SET); break;
    case FromCurrent: position = ::lseek(m_fd, offset, SEEK_CUR); break;
    case FromEnd: position = ::lseek(m_fd, offset, SEEK_END); break;
    // An unknown origin rewinds to the start and ignores offset.
    default: position = ::lseek(m_fd, 0, SEEK_SET); break;
    }
    if (position < 0)
        return -1;
    // offset comes back as the absolute position: -10 from the end of a 100-byte file becomes 90.
    // On failure it keeps the caller's value.
    offset = position;
    return position;
}

int64_t VqFile::read(char* buffer, int64_t length)
{
    if (m_state != Open || length < 0 || (!buffer && length > 0))
        return -1;
    ssize_t n;
    do {
        // One successful read may bring fewer bytes than asked for; 0 means the end of the file.
        n = ::read(m_fd, buffer, static_cast<size_t>(length));
    } while (n < 0 && errno == EINTR);
    return n;
}

int64_t VqFile::write(const char* bytes, int64_t length)
{
    if (m_state != Open || length < 0 || (!bytes && length > 0))
        return -1;
    int64_t done = 0;
    while (done < length) {
        // The system may accept only part of the bytes, so the rest is offered again. On failure
        // the answer is -1, though earlier parts may already be in the file.
        ssize_t n = ::write(m_fd, bytes + done, static_cast<size_t>(length - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        done += n;
    }
    return length;
}

void VqFile::close()
{
    // Makes a second close harmless, as when the destructor follows an explicit one.
    if (m_state != Open)
        return;
    ::close(m_fd);
    m_fd = -1;
    m_state = Closed;
}

int64_t VqFile::offset() const
{
    if (m_state != Open)
        return 0;
    // Moving by 0 reports the position without changing it.
    off_t position = ::lseek(m_fd, 0, SEEK_CUR);
    return position < 0 ? 0 : position;
}
