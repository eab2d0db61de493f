#include "net/codec/CLzmaDecode.h"
#include "tests/net/codec/DecoderTestUtil.h"

#include <gtest/gtest.h>

namespace {

TEST(CLzmaDecode, ToolMadeStreamDecodesAcrossAppends)
{
    const Bytes stream = codecFixture("plain.lzma");
    auto lzma = CLzmaDecode::create();
    Bytes out;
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
    Bytes out(plain.size() + 100);
    ASSERT_EQ(lzma->read(out.data(), 0, int(out.size())), int(plain.size()));
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), out.begin()));
    EXPECT_EQ(lzma->read(out.data(), 0, int(out.size())), -1);
}

TEST(CLzmaDecode, PropertiesNeedASixthByte)
{
    const Bytes stream = codecFixture("small.lzma");
    auto lzma = CLzmaDecode::create();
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
    std::fill(stream.begin() + 1, stream.begin() + 5, uint8_t(0));
    auto lzma = CLzmaDecode::create();
    appendBytes(*lzma, stream);
    Bytes out;
    EXPECT_EQ(drain(*lzma, out, 512), -1);
    EXPECT_EQ(out, codecFixture("small.txt"));
}

TEST(CLzmaDecode, ReadByteIsAlwaysMinusOne)
{
    auto lzma = CLzmaDecode::create();
    appendBytes(*lzma, codecFixture("small.lzma"));
    EXPECT_EQ(lzma->readByte(), -1);
}

} // namespace
