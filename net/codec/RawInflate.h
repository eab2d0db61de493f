#pragma once
#include "net/codec/InflateStream.h"
#include "net/codec/InputBuffer.h"
#include "net/codec/VqZipBase.h"

#include <memory>

// Decodes raw DEFLATE data (RFC 1951: no zlib or gzip wrapper, no check value).
class RawInflate final : public VqZipBase {
public:
    // None when zlib's state cannot be had.
    static std::unique_ptr<RawInflate> create();

    void append(const void* data, int length) override { m_input.append(data, length); }
    int read(void* buffer, int offset, int count) override;
    int readByte() override;
    bool isComplete() const { return m_inflate.isFinished(); }

private:
    RawInflate() = default;

    InputBuffer m_input;
    InflateStream m_inflate;
};
