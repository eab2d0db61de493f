#pragma once
#include "net/codec/InputBuffer.h"
#include "net/codec/VqZipBase.h"

#include <lzma/LzmaDec.h>
#include <memory>

// Decodes an LZMA stream that starts with the 5 property bytes (no size field
// follows them), through the LZMA SDK decoder.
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
    CLzmaDec m_state;
};
