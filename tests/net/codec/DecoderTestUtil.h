/*
 * Shared helpers for the decoder tests: load a fixture as bytes, append it in one call, and read a
 * decoder until it stops producing.
 */
#pragma once
#include "net/codec/VqZipBase.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline Bytes codecFixture(const std::string& name)
{
    // A file that cannot be opened gives an empty vector and no error, so a missing fixture shows
    // up as a failed comparison in the test.
    std::ifstream in(std::string(BRISENDA_SOURCE_DIR) + "/tests/fixtures/codec/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void appendBytes(VqZipBase& decoder, const Bytes& bytes)
{
    decoder.append(bytes.data(), int(bytes.size()));
}

// Reads in pieces of `count` until a read gives 0 or less; returns that result.
inline int drain(VqZipBase& decoder, Bytes& out, int count = 4096)
{
    // Eight bytes in front stay unused so that each drain also checks that read honours its offset
    // argument.
    Bytes piece(size_t(count) + 8);
    for (;;) {
        const int n = decoder.read(piece.data(), 8, count);
        if (n <= 0)
            return n;
        out.insert(out.end(), piece.begin() + 8, piece.begin() + 8 + n);
    }
}
