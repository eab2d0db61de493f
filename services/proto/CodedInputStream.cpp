/*
 * Decodes values at a position that moves through a borrowed byte range, which must outlive the
 * stream. A caller reads a tag, then reads or skips the value it announces. The read and skip
 * methods check the bytes left first and do not move on failure; advance() has no such check and
 * relies on its caller.
 */
#include "services/proto/CodedInputStream.h"

#include "services/proto/PBBytes.h"

CodedInputStream::CodedInputStream(const void* data, int size)
    : m_data(static_cast<const uint8_t*>(data))
    , m_size(data && size > 0 ? size : 0)
{
}

uint32_t CodedInputStream::readTag()
{
    uint32_t tag = 0;
    const int left = bytesLeft();
    if (left <= 0) {
        tag = 0;
    } else if (m_data[m_position] < 0x80) {
        tag = m_data[m_position++];
    } else if (left >= 2 && m_data[m_position + 1] < 0x80) {
        // Two-byte tags start at field 16: the bytes 82 01 give 2 | 1 << 7 = 130, which is field
        // 16 with wire type 2.
        tag = uint32_t(m_data[m_position] & 0x7F) | uint32_t(m_data[m_position + 1]) << 7;
        m_position += 2;
    } else if (!readVarint32(tag)) {
        // A tag cut off inside its varint is an error, not the end of the message.
        m_tagFailed = true;
        tag = 0;
    }
    m_lastTag = tag;
    return tag;
}

bool CodedInputStream::readVarint32(uint32_t& value)
{
    if (bytesLeft() > 0 && m_data[m_position] < 0x80) {
        value = m_data[m_position++];
        return true;
    }
    uint32_t result = 0;
    int at = m_position;
    for (int i = 0; i < 10; ++i) {
        if (at >= m_size)
            return false;
        const uint8_t byte = m_data[at++];
        // Later bytes are consumed but add nothing. A negative int32 may arrive sign-extended to
        // ten bytes, and the first five hold its low 32 bits.
        if (i < 5)
            result |= uint32_t(byte & 0x7F) << (7 * i);
        if (byte < 0x80) {
            value = result;
            // Moves only once the last byte is found, so a failed read consumes nothing.
            m_position = at;
            return true;
        }
    }
    return false;
}

bool CodedInputStream::readLittleEndian32(uint32_t& value)
{
    if (bytesLeft() < 4)
        return false;
    const uint8_t* p = currentPointer();
    value = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    m_position += 4;
    return true;
}

bool CodedInputStream::readBytes(PBBytes& out, int length)
{
    if (length < 0 || length > bytesLeft())
        return false;
    out.clear();
    out.reserve(length);
    out.assign(currentPointer(), length);
    m_position += length;
    return true;
}

bool CodedInputStream::skip(int n)
{
    if (n < 0 || n > bytesLeft())
        return false;
    m_position += n;
    return true;
}
