/*
 * Passes appended deflate data to the shared inflater, adding argument checks and a single-byte
 * read.
 */
#include "net/codec/RawInflate.h"

std::unique_ptr<RawInflate> RawInflate::create()
{
    std::unique_ptr<RawInflate> inflate(new RawInflate());
    if (!inflate->m_inflate.init())
        return nullptr;
    return inflate;
}

int RawInflate::read(void* buffer, int offset, int count)
{
    if (!buffer || offset < 0)
        return -1;
    return m_inflate.read(m_input, static_cast<char*>(buffer) + offset, count);
}

int RawInflate::readByte()
{
    unsigned char byte = 0;
    // Corrupt data (0) and no output (-1) both end as -1.
    return read(&byte, 0, 1) == 1 ? byte : -1;
}
