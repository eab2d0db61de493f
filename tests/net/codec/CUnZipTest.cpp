/*
 * Checks the gzip decoder against tool-made members and against headers and deflate blocks built
 * by hand. A member runs through an append, which hands over bytes, and then reads until the
 * result is 0 or less. A bad header gives -1, the same result as waiting for input or a finished
 * member, while corrupt deflate data gives 0. Both failures are permanent, so the tests read again
 * afterwards to tell a dead decoder from a waiting one.
 */
#include "net/codec/CUnZip.h"
#include "tests/net/codec/DecoderTestUtil.h"

#include <gtest/gtest.h>

namespace {

// The deflate data and trailer of the tool-made member, after its 10-byte header.
Bytes deflateAndTrailer()
{
    // The cut at 10 is right only because this fixture has no optional header fields; a member
    // with a stored name has a longer header.
    Bytes gz = codecFixture("plain.txt.gz");
    return Bytes(gz.begin() + 10, gz.end());
}

// A gzip header written out from RFC 1952 with the given flag byte.
Bytes header(uint8_t flags, uint8_t method = 8, uint8_t id2 = 0x8B)
{
    // In order: two identification bytes, the method, the flags, a four-byte time, the extra flags
    // and the system. The defaults give a valid header, and a test swaps one byte to break it.
    Bytes h = { 0x1F, id2, method, flags, 0x12, 0x34, 0x56, 0x78, 0x02, 0x03 };
    // RFC 1952 fixes the order as extra field, name, comment, header checksum. That is not the
    // order of the flag bits: 0x02 comes last.
    if (flags & 0x04) {
        const Bytes extra = { 0x05, 0x00, 'A', 'B', 0x01, 0x00, 0x00 }; // XLEN 5 + subfield
        h.insert(h.end(), extra.begin(), extra.end());
    }
    // The appended NUL is part of the field, since the name and the comment have no length and end
    // at the first zero byte.
    if (flags & 0x08)
        for (char c : std::string("name.txt") + '\0') h.push_back(uint8_t(c));
    if (flags & 0x10)
        for (char c : std::string("a comment") + '\0') h.push_back(uint8_t(c));
    // These two bytes are the same whatever precedes them, so a header with this flag decodes only
    // if the checksum is passed over and not compared.
    if (flags & 0x02) {
        h.push_back(0xAB);
        h.push_back(0xCD);
    }
    return h;
}

Bytes concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(CUnZip, ToolMadeMembersDecodeInOneAppend)
{
    const Bytes plain = codecFixture("plain.txt");
    for (const char* name : { "plain.txt.gz", "named.gz" }) {
        auto unzip = CUnZip::create();
        appendBytes(*unzip, codecFixture(name));
        Bytes out;
        EXPECT_EQ(drain(*unzip, out), -1) << name;
        EXPECT_EQ(out, plain) << name;
        // The decoded output only serves as a buffer here; it has been compared already.
        EXPECT_EQ(unzip->read(out.data(), 0, 10), -1) << name << ": complete member stays complete";
    }
}

TEST(CUnZip, OptionalHeaderFieldsFedOneBytePerAppend)
{
    const Bytes plain = codecFixture("plain.txt");
    struct Case { const char* name; uint8_t flags; };
    const Case cases[] = {
        { "no optional fields", 0x00 }, { "FTEXT ignored", 0x01 }, { "FEXTRA", 0x04 }, { "FNAME", 0x08 },
        { "FCOMMENT", 0x10 }, { "FHCRC", 0x02 }, { "all of them", 0x1F },
    };
    for (const Case& c : cases) {
        const Bytes member = concat(header(c.flags), deflateAndTrailer());
        auto unzip = CUnZip::create();
        Bytes out;
        int last = 0;
        // One byte per append makes each header field and each deflate code stop and resume at
        // every byte boundary. The result must be -1 each time, because 0 would mean corrupt data.
        for (uint8_t byte : member) {
            unzip->append(&byte, 1);
            last = drain(*unzip, out, 700);
            ASSERT_EQ(last, -1) << c.name << ": a byte-by-byte stream only ever waits for input";
        }
        EXPECT_EQ(out, plain) << c.name;
    }
}

TEST(CUnZip, BadHeaderEndsTheDecoderForEver)
{
    struct Case { const char* name; Bytes head; };
    // The reserved bits add no field in header(), so those cases differ from a valid header in the
    // flag byte alone. The last case needs only one byte, as the first identification byte already
    // decides.
    const Case cases[] = {
        { "method 7", header(0, 7) },
        { "reserved bit 5", header(0x20) },
        { "reserved bit 6", header(0x40) },
        { "reserved bit 7", header(0x80) },
        { "wrong ID2", header(0, 8, 0x8C) },
        { "wrong ID1", { 0x1E } },
    };
    const Bytes valid = codecFixture("plain.txt.gz");
    for (const Case& c : cases) {
        auto unzip = CUnZip::create();
        appendBytes(*unzip, concat(c.head, deflateAndTrailer()));
        Bytes out(64);
        EXPECT_EQ(unzip->read(out.data(), 0, 64), -1) << c.name;
        // Waiting for input would also have given -1 above. Only a complete valid member that
        // still yields nothing proves that the decoder has given up.
        appendBytes(*unzip, valid);
        EXPECT_EQ(unzip->read(out.data(), 0, 64), -1) << c.name;
        EXPECT_EQ(unzip->readByte(), -1) << c.name;
    }
}

TEST(CUnZip, IncompleteHeaderWaitsForMoreInput)
{
    const Bytes member = codecFixture("named.gz");
    auto unzip = CUnZip::create();
    Bytes out;
    EXPECT_EQ(drain(*unzip, out), -1) << "nothing appended yet";
    unzip->append(member.data(), 13); // inside the file name
    EXPECT_EQ(drain(*unzip, out), -1);
    EXPECT_TRUE(out.empty());
    // The rest of the name continues where the first 13 bytes stopped, so the decoder must
    // remember its place inside a header field.
    unzip->append(member.data() + 13, int(member.size()) - 13);
    EXPECT_EQ(drain(*unzip, out), -1);
    EXPECT_EQ(out, codecFixture("plain.txt"));
}

TEST(CUnZip, SmallReadsSumToTheSizeThenMinusOne)
{
    const Bytes plain = codecFixture("plain.txt");
    auto unzip = CUnZip::create();
    appendBytes(*unzip, codecFixture("plain.txt.gz"));
    Bytes piece(1000);
    size_t total = 0;
    int n;
    // Each piece is compared at its own offset in the plain text, so a lost or repeated byte shows
    // at the read where it happens. The last piece may be shorter than 1000.
    while ((n = unzip->read(piece.data(), 0, 1000)) > 0) {
        ASSERT_LE(n, 1000);
        ASSERT_TRUE(std::equal(piece.begin(), piece.begin() + n, plain.begin() + total));
        total += size_t(n);
    }
    EXPECT_EQ(n, -1);
    EXPECT_EQ(total, plain.size());
}

TEST(CUnZip, ReadByteWalksTheOutput)
{
    // One final stored block: length 3, its complement 0xFFFC, then "abc". The trailer has a zero
    // checksum, which is wrong for "abc", and the size 3.
    const Bytes member = concat(header(0), { 0x01, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c', 0, 0, 0, 0, 3, 0, 0, 0 });
    auto unzip = CUnZip::create();
    appendBytes(*unzip, member);
    EXPECT_EQ(unzip->readByte(), 'a');
    EXPECT_EQ(unzip->readByte(), 'b');
    EXPECT_EQ(unzip->readByte(), 'c');
    EXPECT_EQ(unzip->readByte(), -1);
}

// Deflate blocks written by hand from RFC 1951.
TEST(CUnZip, CorruptDeflateDataReadsZero)
{
    struct Case { const char* name; Bytes blocks; };
    // The first block gives length 5 with 0x0000 where the complement would be 0xFFFA. In the
    // second, 0x07 sets the final bit and both type bits. In the third, 0x03 sets the final bit
    // and type 1; the next seven bits, 0000001, are code 257 for length 3, and five zero bits mean
    // distance 1.
    const Case cases[] = {
        { "stored NLEN not the complement", { 0x01, 0x05, 0x00, 0x00, 0x00, 'h', 'e', 'l', 'l', 'o' } },
        { "block type 3", { 0x07, 0x00, 0x00 } },
        { "distance beyond the start", { 0x03, 0x02, 0x00 } }, // fixed block: length 3 at distance 1, nothing before
    };
    for (const Case& c : cases) {
        auto unzip = CUnZip::create();
        appendBytes(*unzip, concat(header(0), c.blocks));
        Bytes out(64);
        EXPECT_EQ(unzip->read(out.data(), 0, 64), 0) << c.name;
        EXPECT_EQ(unzip->read(out.data(), 0, 64), 0) << c.name << ": stays corrupt";
    }
}

TEST(CUnZip, WrongTrailerIsNotReported)
{
    Bytes member = codecFixture("plain.txt.gz");
    // The last eight bytes are the checksum and the size. XOR with a nonzero value changes each of
    // them, so neither can match by chance.
    for (size_t i = member.size() - 8; i < member.size(); ++i)
        member[i] ^= 0x5A;
    auto unzip = CUnZip::create();
    appendBytes(*unzip, member);
    Bytes out;
    EXPECT_EQ(drain(*unzip, out), -1);
    EXPECT_EQ(out, codecFixture("plain.txt"));
}

TEST(CUnZip, InputRunningOutWaitsThenGoesOn)
{
    const Bytes member = codecFixture("plain.txt.gz");
    auto unzip = CUnZip::create();
    const size_t half = member.size() / 2;
    unzip->append(member.data(), int(half));
    Bytes out;
    EXPECT_EQ(drain(*unzip, out), -1);
    // Output from the first half must be available before the rest arrives; the second drain then
    // appends to the same buffer.
    EXPECT_FALSE(out.empty());
    unzip->append(member.data() + half, int(member.size() - half));
    EXPECT_EQ(drain(*unzip, out), -1);
    EXPECT_EQ(out, codecFixture("plain.txt"));
}

} // namespace
