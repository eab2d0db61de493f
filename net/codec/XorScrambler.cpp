/*
 * Converts between plain bytes and their XOR form with two trailing check bytes. Encoding is done
 * here and decoding goes through VqCodec::m8Decode, so both must build the check bytes alike.
 */
#include "net/codec/XorScrambler.h"

#include "net/codec/M9Codec.h"

bool XorScrambler::encode(const void* data, int length, QByteArray& out)
{
    const auto keys = ProtocolKeys::current();
    if (!keys || length < 0 || (length > 0 && !data) || length > INT32_MAX - 2)
        return false;
    const auto* in = static_cast<const uint8_t*>(data);
    QByteArray scrambled(length + 2, Qt::Uninitialized);
    // x is the XOR of the plain bytes: 0x01 0x02 0x04 give 0x07, which is then masked with key
    // bytes 0 and 1.
    uint8_t x = 0;
    for (int i = 0; i < length; ++i) {
        scrambled[i] = char(in[i] ^ keys->xorKey[size_t(i % 8)]);
        x ^= in[i];
    }
    scrambled[length] = char(x ^ keys->xorKey[0]);
    scrambled[length + 1] = char(x ^ keys->xorKey[1]);
    out = scrambled;
    return true;
}

bool XorScrambler::decode(const void* data, int length, QByteArray& out)
{
    if (!data || length <= 1)
        return false;
    QByteArray plain(length - 2, Qt::Uninitialized);
    int capacity = plain.size();
    const int rc = VqCodec::m8Decode(static_cast<const uint8_t*>(data), length,
                                     reinterpret_cast<uint8_t*>(plain.data()), &capacity);
    if (rc == VqCodec::kM9NoKeys)
        return false;
    // out is replaced even when the check bytes do not match; only the result tells.
    out = plain;
    return rc == VqCodec::kM9Ok;
}
