/*
 * Scrambles and restores byte blocks by XOR with bytes derived from the installed protocol keys.
 * The decoder rebuilds the encoder's key sequence from the seed carried in the block, and passes
 * blocks without the marker to the plain XOR decoder. The free functions write into a caller's
 * buffer and set its capacity argument to the written length on success; M9Codec allocates that
 * buffer and owns the result.
 */
#include "net/codec/M9Codec.h"

#include "platform/core/Clock.h"

#include <cmath>
#include <cstring>
#include <new>

namespace VqCodec {

namespace {

// Key state of one block: k is XORed with the data, while s and t stay fixed and are added to k at
// each step. Encoder and decoder must start from the same text and seed and step at the same
// positions.
struct RollingKey {
    uint8_t k[8];
    uint8_t s[8];
    uint8_t t[8];

    RollingKey(const ProtocolKeys& keys, const char* keyText, const uint8_t seed[4])
    {
        // Only the first 16 bytes of the text count, 8 for k and 8 for s. The default text must
        // hold 16 bytes itself, which fromIni checks.
        const char* text = keyText && std::strlen(keyText) >= 16 ? keyText : keys.m9DefaultKey.constData();
        std::memcpy(k, text, 8);
        std::memcpy(s, text + 8, 8);
        for (int i = 0; i < 4; ++i) {
            t[i] = seed[i];
            // Wraps modulo 256: a seed byte 0xF0 and a derive byte 0x20 give 0x10.
            t[4 + i] = uint8_t(seed[i] + keys.derive[size_t(i)]);
        }
    }
    void step()
    {
        for (int j = 0; j < 8; ++j)
            k[j] = uint8_t(k[j] + s[j] + t[j]);
    }
};

} // namespace

int m8Decode(const uint8_t* data, int length, uint8_t* out, int* capacity)
{
    const auto keys = ProtocolKeys::current();
    if (!keys)
        return kM9NoKeys;
    if (!data || length < 2 || !capacity)
        return kM9BadInput;
    const int n = length - 2;
    if (*capacity < n || (n > 0 && !out))
        return kM9NoRoom;
    uint8_t x = 0;
    for (int i = 0; i < n; ++i) {
        const uint8_t p = data[i] ^ keys->xorKey[size_t(i % 8)];
        out[i] = p;
        x ^= p;
    }
    // The check covers the plain bytes, so it can only run after decoding. On a mismatch out is
    // already written, but capacity keeps its old value.
    if (data[n] != uint8_t(x ^ keys->xorKey[0]) || data[n + 1] != uint8_t(x ^ keys->xorKey[1]))
        return kM9BadCheck;
    *capacity = n;
    return kM9Ok;
}

int _m9_encode(int mode, const char* keyText, const uint8_t* data, int length, uint8_t* out, int* capacity)
{
    const auto keys = ProtocolKeys::current();
    if (!keys)
        return kM9NoKeys;
    if (mode < 0 || mode > 255)
        return kM9BadMode;
    if (!capacity || length < 0 || (length > 0 && !data) || length > INT32_MAX - 10)
        return kM9BadInput;
    if (*capacity < length + 10 || !out)
        return kM9NoRoom;

    const uint32_t seed = getRand();
    const uint8_t seedBytes[4] = { uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8), uint8_t(seed) };
    RollingKey key(*keys, keyText, seedBytes);
    std::memcpy(out, "m90", 3);
    out[3] = uint8_t(mode);
    std::memcpy(out + 4, seedBytes, 4);
    uint8_t x = 0;
    for (int i = 0; i < length; ++i) {
        // The step comes before bytes 0, 8, 16 and so on, so data never meets the starting k. An
        // empty block takes no step, and its check bytes are the first two bytes of that starting
        // k.
        if (i % 8 == 0)
            key.step();
        out[8 + i] = data[i] ^ key.k[i % 8];
        x ^= data[i];
    }
    out[8 + length] = x ^ key.k[0];
    out[9 + length] = x ^ key.k[1];
    *capacity = length + 10;
    return kM9Ok;
}

int _m9_decode(const char* keyText, const uint8_t* data, int length, uint8_t* out, int* capacity)
{
    const auto keys = ProtocolKeys::current();
    if (!keys)
        return kM9NoKeys;
    if (!data || length <= 0 || !capacity)
        return kM9BadInput;
    // Anything under 10 bytes or without the marker is taken as the plain XOR form.
    if (length < 10 || std::memcmp(data, "m90", 3) != 0)
        return m8Decode(data, length, out, capacity);
    const int n = length - 10;
    if (*capacity < n || (n > 0 && !out))
        return kM9NoRoom;

    RollingKey key(*keys, keyText, data + 4); // the mode byte is not checked
    uint8_t x = 0;
    for (int i = 0; i < n; ++i) {
        if (i % 8 == 0)
            key.step();
        const uint8_t p = data[8 + i] ^ key.k[i % 8];
        out[i] = p;
        x ^= p;
    }
    if (data[length - 2] != uint8_t(x ^ key.k[0]) || data[length - 1] != uint8_t(x ^ key.k[1]))
        return kM9BadCheck;
    *capacity = n;
    return kM9Ok;
}

int m9Encode(const uint8_t* data, int length, uint8_t* out, int* capacity)
{
    const auto keys = ProtocolKeys::current();
    if (!keys)
        return kM9NoKeys;
    return _m9_encode(5, keys->m9EncodeKey.constData(), data, length, out, capacity);
}

int m9Decode(const uint8_t* data, int length, uint8_t* out, int* capacity)
{
    const auto keys = ProtocolKeys::current();
    if (!keys)
        return kM9NoKeys;
    return _m9_decode(keys->m9DecodeKey.constData(), data, length, out, capacity);
}

uint32_t getRand()
{
    const double now = platform::Clock::now();
    const auto micros = uint64_t(std::llround(now * 1e6));
    const uint32_t usec = uint32_t(micros % 1000000);
    // The clock value is split before mixing: 12.5 seconds give usec 500000 and 12 whole seconds,
    // each with its own multiplier, and the sum is cut to 32 bits.
    return uint32_t((uint64_t(usec) * 2654435761u + (micros / 1000000) * 40503u) & 0xFFFFFFFFu);
}

} // namespace VqCodec

void M9Codec::clear()
{
    m_data.reset();
    m_length = 0;
}

int M9Codec::encode(const void* data, int length)
{
    if (!data || length <= 0)
        return VqCodec::kM9BadInput;
    // Dropping the old result first leaves the holder empty if a later step fails. For the same
    // reason data must not point into this holder's own result.
    clear();
    if (length > INT32_MAX - 10)
        return VqCodec::kM9BadInput;
    std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[size_t(length) + 10]);
    if (!out)
        return VqCodec::kM9NoRoom;
    int capacity = length + 10;
    const int rc = VqCodec::m9Encode(static_cast<const uint8_t*>(data), length, out.get(), &capacity);
    if (rc == VqCodec::kM9Ok) {
        m_data = std::move(out);
        m_length = capacity;
    }
    return rc;
}

int M9Codec::decode(const void* data, int length)
{
    if (!data || length <= 0)
        return VqCodec::kM9BadInput;
    clear();
    // Both block forms decode to fewer bytes than they occupy, so length bytes are room enough.
    std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[size_t(length)]);
    if (!out)
        return VqCodec::kM9NoRoom;
    int capacity = length;
    const int rc = VqCodec::m9Decode(static_cast<const uint8_t*>(data), length, out.get(), &capacity);
    if (rc == VqCodec::kM9Ok) {
        m_data = std::move(out);
        m_length = capacity;
    }
    return rc;
}
