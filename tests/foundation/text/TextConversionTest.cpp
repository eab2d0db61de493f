/*
 * Checks the conversions between QString and raw bytes: UTF-8, GBK, charsets chosen by name, and
 * percent escapes with their charset fallback. The decoders return the text and report failure
 * through a bool reference. Where a case first sets that flag to the opposite of what it expects,
 * it also proves that the call writes the flag on success as well as on failure.
 */
#include "foundation/text/TextConversion.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

QString utf8(const std::string& bytes, bool& error)
{
    return decodeUTF8(bytes.data(), int(bytes.size()), error);
}

TEST(TextConversion, ByteOrderMarkAloneAndInLongerInput)
{
    bool error = true;
    QString alone = utf8("\xEF\xBB\xBF", error);
    EXPECT_FALSE(error);
    ASSERT_EQ(alone.size(), 1);
    EXPECT_EQ(alone.at(0).unicode(), 0xFEFF);
    // The literal is split because a hex escape takes in every hex digit after it, so "ab" would
    // become part of the last byte. The mark is dropped here, though on its own it is kept as one
    // character.
    EXPECT_EQ(utf8("\xEF\xBB\xBF" "ab", error), u("ab"));
    EXPECT_FALSE(error);
}

TEST(TextConversion, InvalidUtf8SetsTheErrorAndStops)
{
    bool error = false;
    EXPECT_EQ(utf8("ab\xFF" "cd", error), u("ab"));
    EXPECT_TRUE(error);
    // E6 opens a three-byte sequence but only B1 follows, so the text before it is returned and
    // the error is set.
    EXPECT_EQ(utf8("ab\xE6\xB1", error), u("ab")) << "a cut sequence at the end";
    EXPECT_TRUE(error);
    error = false;
    // Input of zero length counts as a failure: the result is null, not just empty, and the error
    // is set.
    EXPECT_TRUE(decodeUTF8(nullptr, 0, error).isNull());
    EXPECT_TRUE(error);
    error = false;
    EXPECT_TRUE(decodeUTF8CharString("", error).isNull());
    EXPECT_TRUE(error);
    EXPECT_EQ(decodeUTF8CString(QByteArray("\xE6\xB1\x89"), error), u("汉"));
    EXPECT_FALSE(error);
}

TEST(TextConversion, GbkAndNamedCharsets)
{
    bool error = true;
    EXPECT_EQ(decodeGBK("\xBA\xBA\xD7\xD6", 4, error), u("汉字"));
    EXPECT_FALSE(error);
    // BA is the first half of a two-byte character, so alone it cannot be decoded.
    decodeGBK("\xBA", 1, error);
    EXPECT_TRUE(error);

    const struct {
        const char* charset;
        const char* bytes;
        const char* expected;
    } named[] = {
        {"gb2312", "\xBA\xBA", "汉"},
        {"GBK", "\xBA\xBA", "汉"},
        {" x-gbk ", "\xBA\xBA", "汉"},
        {"iso-8859-1", "\x80\xE9", "€é"},  // read as windows-1252
        {"utf8", "\xC3\xA9", "é"},
        {"UTF-8", "\xC3\xA9", "é"},
        {"big5", "\xA4\xA4", "中"},
    };
    for (const auto& c : named) {
        error = true;
        EXPECT_EQ(decodeWithCharset(QString::fromLatin1(c.charset), c.bytes, int(strlen(c.bytes)), error), u(c.expected))
            << c.charset;
        EXPECT_FALSE(error) << c.charset;
    }
    // The bytes are plain ASCII, so only the charset name can cause the failure.
    for (const char* refused : {"", "no-such-charset"}) {
        error = false;
        EXPECT_TRUE(decodeWithCharset(QString::fromLatin1(refused), "ab", 2, error).isNull()) << refused;
        EXPECT_TRUE(error) << refused;
    }
}

TEST(TextConversion, EncodeAndNarrow)
{
    EXPECT_EQ(encodeUTF8(u("é汉")), QByteArray("\xC3\xA9\xE6\xB1\x89"));
    EXPECT_TRUE(encodeUTF8(QString()).isNull());
    // Null and empty text both encode to a null byte array, so the result cannot tell them apart.
    EXPECT_TRUE(encodeUTF8(u("")).isNull());
    QString lone = QStringLiteral("a");
    // Half of a surrogate pair has no UTF-8 form; it becomes a question mark and the text after it
    // is still encoded.
    lone.append(QChar(0xD800));
    lone.append(QLatin1Char('b'));
    EXPECT_EQ(encodeUTF8(lone), QByteArray("a?b"));
    // Only the low byte of each unit is kept: U+0141 becomes 41, the same byte as the letter A.
    EXPECT_EQ(narrowToBytes(u("A\u0141")), QByteArray("A\x41"));
    EXPECT_TRUE(narrowToBytes(QString()).isNull());
}

TEST(TextConversion, IsValidUtf8)
{
    // Several rows sit on a limit: ED 9F BF is U+D7FF, just below the surrogates, F0 90 80 80 is
    // U+10000 and F4 8F BF BF is U+10FFFF. Empty input counts as not valid.
    const struct {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", false},
        {"abc", true},
        {"\xED\xA0\x80", false},  // an encoded surrogate
        {"\xED\x9F\xBF", true},
        {"\xC0\x80", true},       // overlong two-byte leads pass this test
        {"\xF5\x80\x80\x80", false},
        {"\xF4\x90\x80\x80", false},
        {"\xF4\x8F\xBF\xBF", true},
        {"\xE0\x9F\x80", false},
        {"\xF0\x8F\x80\x80", false},
        {"\xF0\x90\x80\x80", true},
        {"\x80", false},
        {"\xC3", false},
        {"\xE6\xB1\x41", false},
        {"\xF8\x88\x80\x80\x80", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidUTF8(c.bytes.data(), int(c.bytes.size())), c.valid) << ::testing::PrintToString(c.bytes);
}

TEST(TextConversion, PercentDecodeToBytes)
{
    // A percent sign without two hex digits after it stays as text, and decoding goes on behind
    // it: "%zz%41" gives "%zzA".
    const struct {
        const char* text;
        QByteArray bytes;
    } cases[] = {
        {"plain", "plain"},
        {"a%20b", "a b"},
        {"%41%42c", "ABc"},
        {"100%", "100%"},
        {"%zz%41", "%zzA"},
        {"%4", "%4"},
        {"x%e4%bd%a0y", "x\xE4\xBD\xA0y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(percentDecodeToBytes(QString::fromLatin1(c.text)), c.bytes) << c.text;
    EXPECT_TRUE(percentDecodeToBytes(QString()).isEmpty());
}

TEST(TextConversion, PercentDecodeFallsBackThroughCharsets)
{
    // The named charset is tried first, then UTF-8, then GBK; if none fits, the text comes back
    // with its escapes. For us-ascii the bytes E6 B1 89 decode as three single characters, so the
    // later charsets are not reached.
    const struct {
        const char* name;
        const char* text;
        const char* charset;
        QString expected;
    } cases[] = {
        {"named charset", "%BA%BA", "gbk", u("汉")},
        {"bad named charset falls to UTF-8", "%E6%B1%89", "no-such", u("汉")},
        {"named charset fails, UTF-8 next", "%E6%B1%89", "us-ascii", u("æ±‰")},
        {"no charset, UTF-8", "%E6%B1%89.txt", "", u("汉.txt")},
        {"no charset, GBK", "%BA%BA%D7%D6", "", u("汉字")},
        {"nothing decodes: unchanged", "a%81", "", u("a%81")},
        {"lone percent kept", "50%", "", u("50%")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(percentDecode(QString::fromLatin1(c.text), QString::fromLatin1(c.charset)), c.expected) << c.name;
    EXPECT_TRUE(percentDecode(QString(), QString()).isNull());
    // Units above U+00FF are narrowed to their low byte before decoding.
    EXPECT_EQ(percentDecode(u("\u4141"), QString()), u("A"));
}

TEST(TextConversion, ConvertersServeSeveralThreads)
{
    auto work = [] {
        for (int i = 0; i < 2000; ++i) {
            bool error = true;
            if (decodeGBK("\xBA\xBA", 2, error) != u("汉") || error)
                return false;
            if (encodeUTF8(u("汉")) != QByteArray("\xE6\xB1\x89"))
                return false;
        }
        return true;
    };
    bool a = false, b = false;
    std::thread t1([&] { a = work(); });
    std::thread t2([&] { b = work(); });
    // The results are plain bools, so they may be read only after both joins.
    t1.join();
    t2.join();
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
}

TEST(TextConversion, EmptyStringIsNotNull)
{
    // A default QString is null, so the call has to replace it with an empty value that is not
    // null.
    QString s;
    emptyString(s);
    EXPECT_FALSE(s.isNull());
    EXPECT_TRUE(s.isEmpty());
}

} // namespace
