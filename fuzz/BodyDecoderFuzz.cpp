// Compressed bodies: the first byte picks gzip (CUnZip), LZMA (CLzmaDecode)
// or the server codec (M9Codec); the rest arrives in pieces as a network
// would deliver it, and is read out until the decoder stops.
#include "fuzz/FuzzSupport.h"
#include "net/codec/CLzmaDecode.h"
#include "net/codec/CUnZip.h"
#include "net/codec/M9Codec.h"
#include <algorithm>
#include <vector>

namespace {

void drain(VqZipBase& decoder)
{
    std::vector<char> out(4096);
    // A decoder that keeps answering must still end: the output of a
    // small input is bounded by the codecs' own ratios.
    for (int reads = 0; reads < 100000; ++reads) {
        const int n = decoder.read(out.data(), 0, int(out.size()));
        fuzz::check(n <= int(out.size()));
        if (n <= 0)
            return;
    }
}

void decode(VqZipBase& decoder, const uint8_t* data, size_t size, size_t piece)
{
    for (size_t at = 0; at < size; at += piece) {
        decoder.append(data + at, int(std::min(piece, size - at)));
        drain(decoder);
    }
    drain(decoder);
    drain(decoder);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t which = data[0] % 3;
    const size_t piece = size_t(data[1]) * 16 + 1;
    data += 2;
    size -= 2;
    if (which == 0) {
        if (auto gzip = CUnZip::create())
            decode(*gzip, data, size, piece);
    } else if (which == 1) {
        if (auto lzma = CLzmaDecode::create())
            decode(*lzma, data, size, piece);
    } else {
        M9Codec codec;
        codec.decode(data, int(size));
        fuzz::check(codec.length() >= 0);
        // With one key text both ways, what is encoded decodes to itself.
        static const char key[] = "fuzz-key-0123456";
        std::vector<uint8_t> encoded(size + 10), decoded(size + 10);
        int encodedLength = int(encoded.size());
        if (size > 0 && VqCodec::_m9_encode(5, key, data, int(size), encoded.data(), &encodedLength) == VqCodec::kM9Ok) {
            int decodedLength = int(decoded.size());
            fuzz::check(VqCodec::_m9_decode(key, encoded.data(), encodedLength, decoded.data(), &decodedLength) == VqCodec::kM9Ok);
            fuzz::check(decodedLength == int(size) && std::equal(data, data + size, decoded.begin()));
        }
    }
    return 0;
}
