/*
 * Saves a file by filling a temporary sibling and renaming it over the target, so readers find
 * either the old bytes or the new ones. The order is open, then writes, then commit; m_fd is valid
 * only from open until commit or abandon. A failed write sets m_failed, which makes commit discard
 * the temporary file. The sweep functions delete temporary files left by processes that ended
 * before commit or abandon could run.
 */
#include "foundation/files/WholeFileWriter.h"

#include "foundation/files/FilePaths.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>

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
    // Opening again drops an unfinished earlier write together with its temporary file.
    abandon();
    m_failed = false;
    if (m_path.isEmpty() || m_path.endsWith(QLatin1Char('/')))
        return false;
    QByteArray target = nativePath(m_path);
    // mkostemp overwrites the six X in place, so m_tempPath then holds the real name. Staying in
    // the target's folder keeps the rename within one file system.
    m_tempPath = target + ".tmp-XXXXXX";
    m_fd = ::mkostemp(m_tempPath.data(), O_CLOEXEC);
    if (m_fd < 0) {
        m_tempPath.clear();
        return false;
    }
    // Keep the permissions of the file being replaced; new data files are private.
    struct stat st;
    // mkostemp creates the file as 0600, and fchmod is not narrowed by the umask: replacing a 0640
    // file gives 0640.
    mode_t mode = ::stat(target.constData(), &st) == 0 ? (st.st_mode & 0777) : 0600;
    ::fchmod(m_fd, mode);
    return true;
}

bool WholeFileWriter::write(const char* bytes, int64_t length)
{
    // The failure sticks: later writes are refused and commit fails, until open clears the flag.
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
    // The data must reach the disk before the rename; otherwise a crash could leave the target's
    // name on incomplete contents.
    bool ok = !m_failed && ::fsync(m_fd) == 0;
    // close stands first in the condition so that the handle is released even after a failure.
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
    // "a/b" gives "a", "/b" gives "/" and "b" gives ".". A failed folder sync does not change the
    // answer, because the rename has already happened.
    QByteArray folder = slash > 0 ? nativePath(m_path.left(slash)) : QByteArray(slash == 0 ? "/" : ".");
    int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

// Resetting both members makes repeated calls harmless, and the destructor does nothing after a
// commit.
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
    // When a step fails, the rest are skipped and the destructor removes the temporary file.
    return out.open() && out.write(bytes) && out.commit();
}

namespace {

bool isInterruptedSaveName(const std::string& name)
{
    static const std::string marker = ".tmp-";
    // At least one character must precede the marker: "a.tmp-Ab12Cd" has 12 characters and puts
    // the marker at 1, while ".tmp-Ab12Cd" has 11 and is rejected.
    if (name.size() <= marker.size() + 6)
        return false;
    const size_t at = name.size() - 6 - marker.size();
    if (name.compare(at, marker.size(), marker) != 0)
        return false;
    for (size_t i = name.size() - 6; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

int sweepFolder(const std::string& folder)
{
    int removed = 0;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    // Names are gathered first so that the unlinks and the recursion happen after the folder is
    // closed.
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            removed += sweepFolder(path);
        else if (S_ISREG(st.st_mode) && isInterruptedSaveName(name) && ::unlink(path.c_str()) == 0)
            ++removed;
    }
    return removed;
}

} // namespace

int sweepInterruptedSaves(const QString& folder)
{
    std::string root = nativePath(normalizeFilePath(folder)).toStdString();
    // With a trailing "/" lstat would follow a link, and the swept folder could lie elsewhere.
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    struct stat st;
    if (root.empty() || ::lstat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return 0;
    return sweepFolder(root);
}
