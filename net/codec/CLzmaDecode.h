#pragma once
#include "net/codec/InputBuffer.h"
#include "net/codec/VqZipBase.h"

#include <lzma/LzmaDec.h>
#include <memory>

// Decodes an LZMA stream that starts with the 5 property bytes (no size field
// follows them), through the LZMA SDK decoder. A dictionary larger than
// `[NetworkLimits] LzmaDictionaryMax` (64 MiB) is refused before anything is
// allocated; after the first data error (or such a refusal) every read
// answers 0, as for corrupt gzip data.
class CLzmaDecode final : public VqZipBase {
public:
    static std::unique_ptr<CLzmaDecode> create();
    ~CLzmaDecode() override;

    void append(const void* data, int length) override;
    int read(void* buffer, int offset, int count) override;
    int readByte() override { return -1; }

private:
    CLzmaDecode();
    bool initialise();

    InputBuffer m_input;
    bool m_initialised = false;
    bool m_failed = false;
    CLzmaDec m_state;
};
