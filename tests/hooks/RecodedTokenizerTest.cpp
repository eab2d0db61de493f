#include "hooks/documents/RecodedCharsetSniff.h"
#include "hooks/documents/SegmentedByteString.h"
#include "hooks/documents/VqHTMLTokenizer.h"
#include "tests/hooks/RecodedTestSupport.h"

#include <gtest/gtest.h>

namespace {

using hookstest::Bytes;
using hookstest::stringA;

TEST(SegmentedByteString, ReadsAcrossSegmentsAndNeverPastTheEnd)
{
    SegmentedByteString input;
    input.append(QByteArray("\x01", 1));
    input.append(QByteArray("\x02\x03", 2));
    input.append(QByteArray("\x04\x05", 2));
    EXPECT_EQ(input.bufferedCount(), 5u);
    uint32_t word = 0;
    ASSERT_TRUE(input.readUInt32LE(word));
    EXPECT_EQ(word, 0x04030201u);
    uint16_t half = 0;
    EXPECT_FALSE(input.readUInt16LE(half)); // one byte left
    EXPECT_EQ(input.bufferedCount(), 1u);
    EXPECT_TRUE(input.pushBack(0x09));
    EXPECT_TRUE(input.readUInt16LE(half));
    EXPECT_EQ(half, 0x0509);
    uint8_t b = 0;
    EXPECT_FALSE(input.readByte(b));
    EXPECT_TRUE(input.isEmpty());
}

// Byte by byte: after each byte, the token that is complete so far.
TEST(VqHTMLTokenizer, NumberWaitsForAThirdByteAndColourForAFifth)
{
    struct Case {
        QByteArray bytes;
        int completesAfter; // index of the byte after which the tag completes
        const char* value;
    };
    const Case cases[] = {
        { Bytes{3, 64, 0x10, 0x01, 0}.bytes, 4, "272" },
        { Bytes{3, 96, 0x40, 0x80, 0xFF, 0x00, 0}.bytes, 6, "#FF8040" },
    };
    for (const Case& c : cases) {
        VqHTMLTokenizer tokenizer;
        SegmentedByteString input;
        int completed = -1;
        for (int i = 0; i < c.bytes.size() && completed < 0; ++i) {
            input.append(c.bytes.mid(i, 1));
            if (tokenizer.nextToken(input))
                completed = i;
            // The value appears only with the byte behind it buffered.
            if (i == c.completesAfter - 1) {
                EXPECT_EQ(tokenizer.state(), 2) << c.value;
            }
        }
        EXPECT_EQ(completed, c.completesAfter) << c.value;
        ASSERT_EQ(tokenizer.token().attributes.size(), 1u);
        EXPECT_EQ(tokenizer.token().attributes[0].value, QString(c.value));
    }
}

TEST(VqHTMLTokenizer, UnknownStringFormStopsForGood)
{
    VqHTMLTokenizer tokenizer;
    SegmentedByteString input;
    input.append(Bytes{1, 'Z', 'x', 0xFF, 3, 0}.bytes);
    EXPECT_FALSE(tokenizer.nextToken(input));
    EXPECT_TRUE(tokenizer.isStalled());
    input.append(Bytes{3, 0}.bytes);
    EXPECT_FALSE(tokenizer.nextToken(input));
}

// Undefined attribute codes keep the stream in step by the previous kind.
TEST(VqHTMLTokenizer, UndefinedAttributeCodesAreReadThenDropped)
{
    struct Case {
        QByteArray bytes;
        QStringList names;
    };
    const Case cases[] = {
        // first attribute: no value to read
        { Bytes{3, 200, 1, 0}.bytes, {"checked"} },
        // after a string attribute: a string is read and dropped
        { Bytes{3}.bytes + Bytes{146}.bytes + stringA("t") + Bytes{200}.bytes + stringA("zz") + Bytes{1, 0}.bytes,
            {"title", "checked"} },
        // after a number: a 16-bit number
        { Bytes{3, 64, 5, 0, 255, 7, 0, 2, 0}.bytes, {"border", "compact"} },
        // codes 14..31 and the other empty ones give nothing
        { Bytes{3, 14, 150, 1, 0}.bytes, {"checked"} },
    };
    for (const Case& c : cases) {
        VqHTMLTokenizer tokenizer;
        SegmentedByteString input;
        input.append(c.bytes);
        ASSERT_TRUE(tokenizer.nextToken(input)) << c.names.join(',').toStdString();
        QStringList names;
        for (const auto& a : tokenizer.token().attributes)
            names << a.name;
        EXPECT_EQ(names, c.names);
        EXPECT_TRUE(input.isEmpty());
    }
}

TEST(RecodedCharsetSniff, ContentValues)
{
    struct Case {
        const char* content;
        const char* charset;
    };
    const Case cases[] = {
        { "text/html; CHARSET = 'gbk'", "gbk" },
        { "text/html; charset=\"big5\"; x", "big5" },
        { "text/html;charset=utf-8>", "utf-8" },
        { "text/html; charset gbk", "" },
        { "charset", "" },
        { "short", "" },
        { "text/html; charset=", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(recoded::charsetFromContent(QString::fromLatin1(c.content)), QByteArray(c.charset)) << c.content;
}

} // namespace
