#pragma once
#include "net/codec/ProtocolKeys.h"

#include <cstdint>
#include <memory>

// The M9 codec: "m90", a mode byte, a 4-byte seed (most significant first),
// the data XOR a rolling key stepped every 8 bytes, and 2 check bytes. Its
// decoder also takes the XOR scrambler's form (no marker).
namespace VqCodec {

enum : int {
    kM9Ok = 0,
    kM9BadMode = -1,
    kM9NoRoom = -2, // output capacity too small, or no memory
    kM9BadInput = -3,
    kM9BadCheck = -4,
    kM9NoKeys = -5, // no keys installed
};

// The XOR form into a caller buffer; capacity becomes length - 2.
int m8Decode(const uint8_t* data, int length, uint8_t* out, int* capacity);
// A key text shorter than 16 characters is replaced by the default key text.
int _m9_encode(int mode, const char* keyText, const uint8_t* data, int length, uint8_t* out, int* capacity);
int _m9_decode(const char* keyText, const uint8_t* data, int length, uint8_t* out, int* capacity);
// Mode 5 with the encoding key text; the decoding key text.
int m9Encode(const uint8_t* data, int length, uint8_t* out, int* capacity);
int m9Decode(const uint8_t* data, int length, uint8_t* out, int* capacity);
// A seed from the microseconds of the clock.
uint32_t getRand();

} // namespace VqCodec

// Holder of one codec output.
class M9Codec {
public:
    M9Codec() = default;
    M9Codec(const M9Codec&) = delete;
    M9Codec& operator=(const M9Codec&) = delete;
    ~M9Codec() { clear(); }

    void clear();
    int encode(const void* data, int length);
    int decode(const void* data, int length);
    const uint8_t* data() const { return m_data.get(); }
    int length() const { return m_length; }

private:
    std::unique_ptr<uint8_t[]> m_data;
    int m_length = 0;
};
