#pragma once
#include "net/codec/InputBuffer.h"
#include "net/codec/VqZipBase.h"

#include <memory>
#include <zlib.h>

// Decodes one gzip member (RFC 1952 framing around raw deflate data). The
// deflate data goes through zlib's raw inflate in slices of at most 512 bytes;
// the header is parsed here. The trailer is not checked, and input after the
// member is never decoded.
class CUnZip final : public VqZipBase {
public:
    // None when zlib's state cannot be had.
    static std::unique_ptr<CUnZip> create();
    ~CUnZip() override;

    void append(const void* data, int length) override;
    int read(void* buffer, int offset, int count) override;
    int readByte() override;
    // The final block has been decoded and read out.
    bool isComplete() const { return m_finished; }

private:
    CUnZip() = default;
    enum class Header { Incomplete, Bad, Parsed };
    Header parseHeader();

    InputBuffer m_input;
    z_stream m_zs {};
    bool m_headerParsed = false;
    bool m_ended = false;    // bad header: every read gives -1
    bool m_finished = false; // the final block has been read out
    bool m_corrupt = false;
};
