#pragma once
#include <QByteArray>

// The data XOR the 8-byte key, followed by 2 check bytes.
class XorScrambler {
public:
    // Replaces out with the scrambled data and its check bytes; false only
    // when no keys are installed.
    static bool encode(const void* data, int length, QByteArray& out);
    // Replaces out with the unscrambled data; false for 1 byte or less (out
    // untouched), without keys, or when the check bytes do not match.
    static bool decode(const void* data, int length, QByteArray& out);
};
