/*
 * Pins down how setting texts turn into integers, switches and unquoted strings, and back. Most
 * cases sit in tables of input and expected result, and the input is printed when one fails.
 */
#include "foundation/resources/ValueConversions.h"

#include <gtest/gtest.h>

namespace {

struct IntCase {
    const char* text;
    int expected;
};

TEST(ValueConversions, ParseHexOrIntReadsBothBases)
{
    // Hex digits count only after an x prefix: 0xE10 gives 14*256 + 1*16 = 3600, while 12abc stops
    // at 12. One bad digit voids a hex text, and 0x80000000, one past the int maximum, gives 0
    // instead of wrapping.
    const IntCase cases[] = {
        {"0x1F", 31}, {"X1f", 31}, {"0X1f", 31}, {"x 1F ", 31}, {"0x1G", 0}, {"0x", 0},
        {"0x-1", 0}, {"0x7FFFFFFF", 2147483647}, {"0x80000000", 0}, {"12abc", 12}, {"-7", -7},
        {"0xE10", 3600}, {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseHexOrInt(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST(ValueConversions, ValueToIntTakesTheLeadingDecimalNumberOrZero)
{
    // The lowest int is spelt as a subtraction because 2147483648 does not fit an int literal. One
    // step beyond either limit yields 0, not the nearest limit.
    const IntCase cases[] = {
        {"  42", 42}, {"+5x", 5}, {"-12 3", -12}, {"abc", 0}, {"", 0}, {"-", 0},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"2147483648", 0}, {"-2147483649", 0}, {"99999999999999999999", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(valueToInt(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST(ValueConversions, ParseBoolAcceptsOnlyTrue)
{
    EXPECT_TRUE(parseBool("TRUE"));
    EXPECT_TRUE(parseBool("true"));
    EXPECT_FALSE(parseBool("1"));
    EXPECT_FALSE(parseBool(" true"));
    EXPECT_FALSE(parseBool(QString()));
    EXPECT_EQ(boolToString(true), "true");
    EXPECT_EQ(boolToString(false), "false");
    EXPECT_EQ(intToString(-15), "-15");
}

TEST(ValueConversions, StripQuotesRemovesOneFramingPair)
{
    // Blanks outside the quotes go first, then one pair if both ends have it; a lone quote is not
    // a pair and stays.
    const std::pair<const char*, const char*> cases[] = {
        {"  \"a b\"  ", "a b"}, {"\"", "\""}, {"\"start", "\"start"}, {"end\"", "end\""},
        {"\"\"", ""}, {"\"a\"b\"", "a\"b"}, {"\"\"x\"\"", "\"x\""}, {" plain ", "plain"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(stripQuotes(QString::fromLatin1(text)), QString::fromLatin1(expected)) << text;
    EXPECT_EQ(quoteString("a b"), "\"a b\"");
    EXPECT_EQ(stripQuotes(quoteString(" path with spaces ")), " path with spaces ");
}

} // namespace
