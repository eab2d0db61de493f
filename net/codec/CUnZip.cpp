/*
 * Strips a gzip header from streamed input and hands the bytes behind it to a raw inflater.
 * Appended data collects in one input buffer; each read first tries to parse the header, and once
 * that has succeeded the same buffer feeds the inflater directly. A malformed header ends decoding
 * for good, while a short one only delays it until more input is appended.
 */
#include "net/codec/CUnZip.h"

#include <algorithm>

namespace {
constexpr uint8_t kFlagHcrc = 0x02, kFlagExtra = 0x04, kFlagName = 0x08, kFlagComment = 0x10;
constexpr uint8_t kFlagReserved = 0xE0;
}

std::unique_ptr<CUnZip> CUnZip::create()
{
    std::unique_ptr<CUnZip> unzip(new CUnZip());
    if (!unzip->m_inflate.init())
        return nullptr;
    return unzip;
}

CUnZip::~CUnZip() = default;

void CUnZip::append(const void* data, int length)
{
    m_input.append(data, length);
}

// Reads the header without consuming it until it is complete, so a header that
// arrives in pieces is simply waited for.
CUnZip::Header CUnZip::parseHeader()
{
    const uint8_t* p = m_input.unconsumed();
    const int n = m_input.unconsumedLength();
    int at = 0;
    auto have = [&](int k) { return n - at >= k; };

    // Each fixed byte is tested as soon as it is there, so a wrong first byte is refused without
    // waiting for the rest.
    if (!have(1)) return Header::Incomplete;
    if (p[0] != 0x1F) return Header::Bad;
    if (!have(2)) return Header::Incomplete;
    if (p[1] != 0x8B) return Header::Bad;
    if (!have(3)) return Header::Incomplete;
    if (p[2] != 8) return Header::Bad;
    if (!have(4)) return Header::Incomplete;
    const uint8_t flags = p[3];
    if (flags & kFlagReserved) return Header::Bad;
    at = 4;
    if (!have(6)) return Header::Incomplete; // MTIME, XFL, OS
    at += 6;
    if (flags & kFlagExtra) {
        if (!have(2)) return Header::Incomplete;
        // Little-endian length: the bytes 0x05 0x01 mean 261 bytes to skip.
        const int xlen = p[at] | (p[at + 1] << 8);
        at += 2;
        if (!have(xlen)) return Header::Incomplete;
        at += xlen;
    }
    for (uint8_t textFlag : {kFlagName, kFlagComment}) {
        if (!(flags & textFlag))
            continue;
        const uint8_t* zero = std::find(p + at, p + n, uint8_t(0));
        if (zero == p + n) return Header::Incomplete;
        at = int(zero - p) + 1;
    }
    if (flags & kFlagHcrc) {
        if (!have(2)) return Header::Incomplete;
        at += 2;
    }
    // Reached only with the whole header present. The earlier returns consume nothing, so the next
    // attempt starts at byte 0 again.
    m_input.consume(at);
    return Header::Parsed;
}

int CUnZip::read(void* buffer, int offset, int count)
{
    if (!m_headerParsed && !m_ended) {
        switch (parseHeader()) {
        case Header::Incomplete: return -1;
        case Header::Bad: m_ended = true; break;
        case Header::Parsed: m_headerParsed = true; break;
        }
    }
    if (m_ended)
        return -1;
    if (!buffer || offset < 0)
        return -1;
    return m_inflate.read(m_input, static_cast<char*>(buffer) + offset, count);
}

int CUnZip::readByte()
{
    unsigned char byte = 0;
    // Both 0 (corrupt) and -1 from read become -1, since 0 is a valid byte value here.
    return read(&byte, 0, 1) == 1 ? byte : -1;
}
