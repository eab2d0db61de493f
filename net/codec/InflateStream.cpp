/*
 * Drives zlib's inflate over the caller's input buffer, slice by slice, until the output is full,
 * the input runs out or the stream ends. A read needs a successful init first. Stream end and
 * corruption are remembered, so later reads answer -1 or 0 without calling zlib.
 */
#include "net/codec/InflateStream.h"

#include <algorithm>

namespace {
constexpr int kSliceBytes = 512;
}

InflateStream::~InflateStream()
{
    if (m_initialised)
        inflateEnd(&m_zs);
}

bool InflateStream::init()
{
    m_initialised = inflateInit2(&m_zs, -MAX_WBITS) == Z_OK;
    return m_initialised;
}

int InflateStream::read(InputBuffer& input, void* out, int count)
{
    if (!m_initialised || m_finished)
        return -1;
    if (m_corrupt)
        return 0;
    if (!out || count <= 0)
        return -1;

    m_zs.next_out = static_cast<Bytef*>(out);
    m_zs.avail_out = uInt(count);
    while (m_zs.avail_out > 0) {
        // An empty slice still goes to inflate, as zlib may hold output from input it has already
        // taken.
        const int slice = std::min(kSliceBytes, input.unconsumedLength());
        m_zs.next_in = const_cast<Bytef*>(input.unconsumed());
        m_zs.avail_in = uInt(slice);
        const uInt outBefore = m_zs.avail_out;
        const int rc = inflate(&m_zs, Z_NO_FLUSH);
        // avail_in is what zlib left unread: a slice of 512 with 12 left consumes 500.
        input.consume(slice - int(m_zs.avail_in));
        m_zs.next_in = nullptr;
        m_zs.avail_in = 0;
        if (rc == Z_STREAM_END) {
            m_finished = true;
            break;
        }
        if (rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR || rc == Z_NEED_DICT) {
            m_corrupt = true;
            return 0;
        }
        // No progress with input left cannot happen with output room; no input
        // left means wait for the next append.
        if (slice == 0 || (m_zs.avail_out == outBefore && rc == Z_BUF_ERROR))
            break;
    }
    const int written = count - int(m_zs.avail_out);
    m_zs.next_out = nullptr;
    m_zs.avail_out = 0;
    return written > 0 ? written : -1;
}
