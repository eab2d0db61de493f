/*
 * Stores field bytes in one owned buffer that is replaced only when a longer value needs room.
 */
#include "services/proto/PBBytes.h"

#include <cstring>

void PBBytes::reserve(int n)
{
    if (m_capacity >= n)
        return;
    std::unique_ptr<uint8_t[]> grown(new uint8_t[size_t(n)]);
    if (m_size > 0)
        std::memcpy(grown.get(), m_data.get(), size_t(m_size));
    m_data = std::move(grown);
    m_capacity = n;
}

void PBBytes::assign(const void* data, int length)
{
    // Emptying first makes null input leave an empty value and spares reserve from copying old
    // bytes.
    m_size = 0;
    if (!data || length <= 0)
        return;
    reserve(length);
    // A source inside this buffer is fine: its length is within the capacity, so reserve kept the
    // buffer, and memmove permits overlap.
    std::memmove(m_data.get(), data, size_t(length));
    m_size = length;
}
