/*
 * Encodes values into a buffer that does not grow, so the caller has to size it beforehand. The
 * room for a whole value is checked before its first byte, and a null buffer counts as having
 * none.
 */
#include "services/proto/CodedOutputStream.h"

#include <cstring>

CodedOutputStream::CodedOutputStream(void* buffer, int capacity)
    : m_buffer(static_cast<uint8_t*>(buffer))
    , m_capacity(buffer && capacity > 0 ? capacity : 0)
{
}

int32_t CodedOutputStream::varintSize32(uint32_t value)
{
    // A byte carries seven bits of the value, so the steps lie at 2^7, 2^14, 2^21 and 2^28.
    if (value < 0x80) return 1;
    if (value < 0x4000) return 2;
    if (value < 0x200000) return 3;
    if (value < 0x10000000) return 4;
    return 5;
}

bool CodedOutputStream::writeVarint32(uint32_t value)
{
    const int n = varintSize32(value);
    if (m_capacity - m_position < n)
        return false;
    while (value >= 0x80) {
        // Low seven bits go first, with the high bit meaning that more follow: 300 becomes AC 02.
        m_buffer[m_position++] = uint8_t(value | 0x80);
        value >>= 7;
    }
    m_buffer[m_position++] = uint8_t(value);
    return true;
}

bool CodedOutputStream::writeLittleEndian32(uint32_t value)
{
    if (m_capacity - m_position < 4)
        return false;
    for (int i = 0; i < 4; ++i)
        m_buffer[m_position++] = uint8_t(value >> (8 * i));
    return true;
}

bool CodedOutputStream::writeRaw(const void* data, int length)
{
    if (length < 0 || m_capacity - m_position < length)
        return false;
    if (length > 0)
        std::memcpy(m_buffer + m_position, data, size_t(length));
    m_position += length;
    return true;
}
