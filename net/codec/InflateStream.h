#pragma once
#include "net/codec/InputBuffer.h"

#include <zlib.h>

// zlib's raw inflate (RFC 1951 data, no wrapper) over an input buffer, fed to
// zlib in slices of at most 512 bytes so appends may move the buffer freely
// between reads. Shared by the gzip decoder (after its header) and the raw
// deflate decoder.
class InflateStream {
public:
    InflateStream() = default;
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;
    ~InflateStream();

    // False when zlib's state cannot be had.
    bool init();
    // A positive count written at out; 0 once the data is corrupt; -1 when
    // nothing more can be produced now (input used up or stream complete).
    int read(InputBuffer& input, void* out, int count);
    bool isFinished() const { return m_finished; }

private:
    z_stream m_zs {};
    bool m_initialised = false;
    bool m_finished = false;
    bool m_corrupt = false;
};
