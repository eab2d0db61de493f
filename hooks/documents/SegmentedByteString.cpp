/*
 * Keeps network bytes readable in arrival order: pushed-back bytes first, then the rest of
 * m_current, then m_queue. m_count is the sum of all three and is adjusted with every append, push
 * and read, so the reads can check it before touching any bytes.
 */
#include "hooks/documents/SegmentedByteString.h"

void SegmentedByteString::append(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    // Replacing the used-up segment is right only with an empty queue; otherwise the new bytes
    // would overtake queued ones.
    if (m_position >= m_current.size() && m_queue.empty()) {
        m_current = bytes;
        m_position = 0;
    } else {
        m_queue.push_back(bytes);
    }
    m_count += size_t(bytes.size());
}

void SegmentedByteString::append(const SegmentedByteString& other)
{
    // The last byte pushed is read first, so copying from the top down keeps the reading order.
    for (int i = other.m_pushedCount - 1; i >= 0; --i)
        append(QByteArray(1, char(other.m_pushed[i])));
    if (other.m_position < other.m_current.size())
        append(other.m_current.mid(other.m_position));
    for (const QByteArray& segment : other.m_queue)
        append(segment);
    m_closed = m_closed || other.m_closed;
}

bool SegmentedByteString::pushBack(uint8_t byte)
{
    if (m_pushedCount >= 2)
        return false;
    m_pushed[m_pushedCount++] = byte;
    ++m_count;
    return true;
}

bool SegmentedByteString::readByte(uint8_t& out)
{
    if (m_count == 0)
        return false;
    if (m_pushedCount > 0) {
        out = m_pushed[--m_pushedCount];
        --m_count;
        return true;
    }
    while (m_position >= m_current.size()) {
        // m_count > 0 guarantees a queued segment here.
        m_current = m_queue.front();
        m_queue.pop_front();
        m_position = 0;
    }
    out = uint8_t(m_current.at(m_position++));
    --m_count;
    return true;
}

bool SegmentedByteString::readUInt16LE(uint16_t& out)
{
    // Checked before reading, so a failed read consumes nothing. The bytes 34 12 give 0x1234.
    if (m_count < 2)
        return false;
    uint8_t lo = 0, hi = 0;
    readByte(lo);
    readByte(hi);
    out = uint16_t(lo | (hi << 8));
    return true;
}

bool SegmentedByteString::readUInt32LE(uint32_t& out)
{
    if (m_count < 4)
        return false;
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t b = 0;
        readByte(b);
        value |= uint32_t(b) << (8 * i);
    }
    out = value;
    return true;
}

// Also takes back close(), so the string counts as open again.
void SegmentedByteString::clear()
{
    *this = SegmentedByteString();
}
