/*
 * Appends input by building a new vector from the unread tail and the new bytes.
 */
#include "net/codec/InputBuffer.h"

#include <cstring>
#include <new>

bool InputBuffer::append(const void* data, int length)
{
    if (!data || length <= 0)
        return true;
    const int tail = unconsumedLength();
    if (length > INT32_MAX - tail)
        return false;
    try {
        std::vector<uint8_t> next(size_t(tail) + size_t(length));
        if (tail > 0)
            std::memcpy(next.data(), unconsumed(), size_t(tail));
        std::memcpy(next.data() + tail, data, size_t(length));
        // Swapping only after both copies keeps the old bytes and position intact if the
        // allocation throws.
        m_bytes.swap(next);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_position = 0;
    return true;
}
