#pragma once
#include <QString>
#include <cstdint>

// MD5 (RFC 1321). Identifies content only; nothing here is keyed or secret.
struct Md5Context {
    uint32_t state[4];
    uint32_t bitCount[2]; // low word first
    uint8_t buffer[64];
    uint8_t digest[16];
};

void md5Init(Md5Context* context);
void md5Update(Md5Context* context, const void* bytes, unsigned length);
// Adds the bytes of a NUL-terminated string without the terminator; null adds nothing.
void md5UpdateCString(Md5Context* context, const char* text);
// The digest of everything added so far; points into the context.
const uint8_t* md5Digest(Md5Context* context);
QString md5HexDigest(Md5Context* context);
QString hexEncodeLower(const void* bytes, int length);
