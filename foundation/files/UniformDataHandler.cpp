/*
 * Opens a file by rule and offers raw access beside a buffered line reader. readLine fills
 * m_readBuffer in blocks of 2048 bytes and walks it with m_cursor, with m_refill telling when the
 * next block is due. Raw reads and seeks act on the file directly and leave that buffer alone, so
 * the two ways of reading should not be mixed within one opening.
 */
#include "foundation/files/UniformDataHandler.h"

#include "foundation/files/VqFileUtil.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr size_t kBufferSize = 2048;
}

UniformDataHandler::UniformDataHandler()
    : m_file(std::make_unique<VqFile>())
{
}

UniformDataHandler::~UniformDataHandler()
{
    m_file->close();
}

void UniformDataHandler::resetLineState()
{
    m_readCount = 0;
    m_cursor = 0;
    m_refill = true;
    m_atEnd = false;
}

bool UniformDataHandler::open(const QString& path, int mode, OpenRule rule)
{
    if (path.isEmpty())
        return false;
    resetLineState();
    std::fill(m_readBuffer.begin(), m_readBuffer.end(), 0);
    if (rule == OpenRule::Recreate)
        return m_file->openOrCreate(path, mode, true);
    // Existing files go through open because it honours mode, while openOrCreate ignores it and
    // opens for update.
    if (fileExists(path))
        return m_file->open(path, mode);
    if (rule == OpenRule::CreateIfMissing)
        return m_file->openOrCreate(path, mode, false);
    return false;
}

void UniformDataHandler::close()
{
    m_file->close();
    resetLineState();
}

int64_t UniformDataHandler::read(char* buffer, int64_t length)
{
    return m_file->read(buffer, length);
}

int64_t UniformDataHandler::write(const char* bytes, int64_t length)
{
    return m_file->write(bytes, length);
}

int64_t UniformDataHandler::size() const
{
    return m_file->size();
}

void UniformDataHandler::truncate(int64_t length)
{
    m_file->truncate(length);
}

bool UniformDataHandler::seek(int origin, int64_t offset)
{
    return m_file->seek(origin, offset) != -1;
}

int UniformDataHandler::readLine(QByteArray& line)
{
    line.clear();
    if (m_readBuffer.empty())
        m_readBuffer.assign(kBufferSize, 0);
    bool gotAny = false;
    for (;;) {
        if (m_refill) {
            // The end is remembered: after one empty or failed read, readLine does not ask the
            // file again until open or close resets the state.
            int64_t n = m_atEnd ? 0 : m_file->read(m_readBuffer.data(), int64_t(m_readBuffer.size()));
            if (n <= 0) {
                m_atEnd = true;
                return gotAny ? line.size() : -1;  // a last line without "\n"
            }
            m_readCount = int(n);
            m_cursor = 0;
            m_refill = false;
        }
        const char* start = m_readBuffer.data() + m_cursor;
        const char* end = m_readBuffer.data() + m_readCount;
        const char* lf = static_cast<const char*>(std::memchr(start, '\n', size_t(end - start)));
        if (lf) {
            line.append(start, int(lf - start));
            m_cursor = int(lf - m_readBuffer.data()) + 1;
            // Without this, a file ending in "\n" would yield an extra empty line: the next call
            // would scan zero bytes, set gotAny and answer 0 instead of -1.
            if (m_cursor >= m_readCount)
                m_refill = true;
            return line.size();
        }
        // No "\n" in this block, so its bytes are kept and the loop goes on. A first line of 3000
        // bytes is gathered as 2048 and then 952.
        line.append(start, int(end - start));
        gotAny = true;
        m_refill = true;
    }
}
