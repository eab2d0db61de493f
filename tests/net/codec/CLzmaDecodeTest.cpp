/*
 * Feeds LZMA streams to the decoder through append, whole or in pieces, and checks what read gives
 * back. A stream here is one packed property byte, a four-byte dictionary size and then
 * range-coded data. A result above 0 is a byte count. The tests expect -1 when input is wanted,
 * when the end mark has been passed or when the property byte is invalid, and 0 for a refused
 * dictionary, damaged data or input taken without output so far. Neither value alone tells a
 * caller that more input would help.
 */
#include "net/codec/CLzmaDecode.h"
#include "tests/net/codec/DecoderTestUtil.h"

#include <gtest/gtest.h>

namespace {

TEST(CLzmaDecode, ToolMadeStreamDecodesAcrossAppends)
{
    const Bytes stream = codecFixture("plain.lzma");
    auto lzma = CLzmaDecode::create();
    Bytes out;
    // Draining after each 100-byte append makes the decoder stop and resume wherever a piece
    // happens to end. The last piece is cut to what is left.
    for (size_t at = 0; at < stream.size(); at += 100) {
        lzma->append(stream.data() + at, int(std::min<size_t>(100, stream.size() - at)));
        EXPECT_LE(drain(*lzma, out), 0);
    }
    EXPECT_EQ(out, codecFixture("plain.txt"));
    EXPECT_EQ(lzma->read(out.data(), 0, 16), -1) << "after the end mark";
}

TEST(CLzmaDecode, BytesWrittenAtTheEndMarkAreReported)
{
    const Bytes plain = codecFixture("small.txt");
    auto lzma = CLzmaDecode::create();
    appendBytes(*lzma, codecFixture("small.lzma"));
    // The 100 spare bytes let the read reach the end mark with room left over. It must still
    // return the byte count; the -1 comes only with the next read.
    Bytes out(plain.size() + 100);
    ASSERT_EQ(lzma->read(out.data(), 0, int(out.size())), int(plain.size()));
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), out.begin()));
    EXPECT_EQ(lzma->read(out.data(), 0, int(out.size())), -1);
}

TEST(CLzmaDecode, PropertiesNeedASixthByte)
{
    const Bytes stream = codecFixture("small.lzma");
    auto lzma = CLzmaDecode::create();
    // Five bytes complete the properties, but decoding waits for the first byte of the range-coded
    // data as well, so asking twice gives -1 both times.
    lzma->append(stream.data(), 5);
    Bytes out;
    EXPECT_EQ(drain(*lzma, out), -1);
    EXPECT_EQ(drain(*lzma, out), -1);
    lzma->append(stream.data() + 5, 1);
    EXPECT_EQ(drain(*lzma, out), 0) << "the byte is taken without output yet";
    lzma->append(stream.data() + 6, int(stream.size()) - 6);
    EXPECT_EQ(drain(*lzma, out), -1);
    EXPECT_EQ(out, codecFixture("small.txt"));
}

TEST(CLzmaDecode, PropertiesFirstByteAbove224IsRejectedOnEveryRead)
{
    // The byte packs three settings as (pb * 5 + lp) * 9 + lc with maxima 4, 4 and 8, so the
    // highest valid value is (4 * 5 + 4) * 9 + 8 = 224, and 225 is the first invalid one.
    for (uint8_t first : { uint8_t(225), uint8_t(255) }) {
        Bytes stream = codecFixture("small.lzma");
        stream[0] = first;
        auto lzma = CLzmaDecode::create();
        appendBytes(*lzma, stream);
        Bytes out(64);
        EXPECT_EQ(lzma->read(out.data(), 0, 64), -1) << int(first);
        EXPECT_EQ(lzma->read(out.data(), 0, 64), -1) << int(first);
    }
}

TEST(CLzmaDecode, DictionarySizeZeroWorksAs4096)
{
    Bytes stream = codecFixture("small.lzma");
    // Bytes 1 to 4 hold the dictionary size; the property byte before them stays as the tool wrote
    // it.
    std::fill(stream.begin() + 1, stream.begin() + 5, uint8_t(0));
    auto lzma = CLzmaDecode::create();
    appendBytes(*lzma, stream);
    Bytes out;
    EXPECT_EQ(drain(*lzma, out, 512), -1);
    EXPECT_EQ(out, codecFixture("small.txt"));
}

// The dictionary is the stream's choice: one above the limit (64 MiB) is
// refused before it is allocated, and the decoder stays refused.
TEST(CLzmaDecode, ADictionaryAboveTheLimitIsRefused)
{
    const struct {
        uint32_t dictionary;
        bool decodes;
    } cases[] = {
        { 64u * 1024 * 1024, true },
        { 64u * 1024 * 1024 + 1, false },
        { 0xFFFFFFFFu, false },
    };
    for (const auto& c : cases) {
        Bytes stream = codecFixture("small.lzma");
        // The size is stored lowest byte first: 64 MiB + 1 is 0x04000001 and becomes 01 00 00 04.
        for (int i = 0; i < 4; ++i)
            stream[1 + i] = uint8_t(c.dictionary >> (8 * i));
        auto lzma = CLzmaDecode::create();
        appendBytes(*lzma, stream);
        Bytes out;
        if (c.decodes) {
            EXPECT_EQ(drain(*lzma, out, 512), -1);
            EXPECT_EQ(out, codecFixture("small.txt"));
        } else {
            Bytes buffer(64);
            EXPECT_EQ(lzma->read(buffer.data(), 0, 64), 0) << c.dictionary;
            // A second complete stream must not revive the decoder, so the refusal has to be
            // remembered and not worked out again from new input.
            lzma->append(stream.data(), int(stream.size()));
            EXPECT_EQ(lzma->read(buffer.data(), 0, 64), 0) << c.dictionary;
        }
    }
}

// After a data error the decoder is not run again: every later read is 0,
// whatever arrives.
TEST(CLzmaDecode, TheFirstDataErrorIsKept)
{
    Bytes stream = codecFixture("small.lzma");
    // Keeping the five valid property bytes makes sure that the failure comes from the data and
    // not from the header.
    stream.resize(5);
    // The range coder's first byte must be 0.
    stream.insert(stream.end(), { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x12, 0x34 });
    auto lzma = CLzmaDecode::create();
    appendBytes(*lzma, stream);
    Bytes buffer(64);
    EXPECT_EQ(lzma->read(buffer.data(), 0, 64), 0);
    for (int i = 0; i < 3; ++i) {
        appendBytes(*lzma, codecFixture("small.lzma"));
        EXPECT_EQ(lzma->read(buffer.data(), 0, 64), 0);
    }
}

TEST(CLzmaDecode, ReadByteIsAlwaysMinusOne)
{
    auto lzma = CLzmaDecode::create();
    // The whole stream is there and could be decoded, so the -1 below does not come from missing
    // input.
    appendBytes(*lzma, codecFixture("small.lzma"));
    EXPECT_EQ(lzma->readByte(), -1);
}

} // namespace
