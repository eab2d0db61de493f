#pragma once
#include "net/codec/InflateStream.h"
#include "net/codec/InputBuffer.h"
#include "net/codec/VqZipBase.h"

#include <memory>

// Decodes one gzip member (RFC 1952 framing around raw deflate data). The
// deflate data goes through the shared raw inflate (InflateStream); the
// header is parsed here. The trailer is not checked, and input after the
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
    bool isComplete() const { return m_inflate.isFinished(); }

private:
    CUnZip() = default;
    enum class Header { Incomplete, Bad, Parsed };
    Header parseHeader();

    InputBuffer m_input;
    InflateStream m_inflate;
    bool m_headerParsed = false;
    bool m_ended = false;    // bad header: every read gives -1
};
