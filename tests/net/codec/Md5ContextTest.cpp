/*
 * Checks the MD5 functions against published digests and against themselves when the same text is
 * fed in different piece sizes. One context goes through md5Init, any number of updates and
 * md5HexDigest, in that order. The last test covers the lower-case hex encoder by itself.
 */
#include "net/codec/Md5Context.h"

#include <gtest/gtest.h>
#include <string>

namespace {

QString md5Of(const std::string& text, size_t piece = 0)
{
    Md5Context context;
    md5Init(&context);
    // Piece 0 means the whole text in one update. Adding 1 keeps the step above 0 for an empty
    // text too, for which the loop makes no update at all.
    if (piece == 0)
        piece = text.size() + 1;
    for (size_t at = 0; at < text.size(); at += piece)
        md5Update(&context, text.data() + at, unsigned(std::min(piece, text.size() - at)));
    return md5HexDigest(&context);
}

TEST(Md5Context, Rfc1321Suite)
{
    struct Case { std::string text; const char* digest; };
    const Case suite[] = {
        { "", "d41d8cd98f00b204e9800998ecf8427e" },
        { "a", "0cc175b9c0f1b6a831c399e269772661" },
        { "abc", "900150983cd24fb0d6963f7d28e17f72" },
        { "message digest", "f96b697d7cb7938d525a2f31aaf161d0" },
        { "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b" },
        { "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f" },
        { "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
          "57edf4a22be3c955ac49da2e2107b67a" },
    };
    for (const Case& c : suite)
        EXPECT_EQ(md5Of(c.text), QString::fromLatin1(c.digest)) << c.text;
}

// Digests of "a" repeated, from md5sum: the padding boundaries.
TEST(Md5Context, PaddingBoundaries)
{
    // Padding adds one byte and an eight-byte length. With 55 bytes that is 55 + 1 + 8 = 64,
    // exactly one block; 56 and 63 spill into a second block, and 64 fills a block and needs
    // another for padding alone.
    const std::pair<size_t, const char*> cases[] = {
        { 55, "ef1772b6dff9a122358552954ad0df65" },
        { 56, "3b0c8ac703f828b04c6c197006d17218" },
        { 63, "b06521f39153d618550606be297466d5" },
        { 64, "014842d480b571495a4a0363793f7367" },
    };
    for (const auto& [length, digest] : cases)
        EXPECT_EQ(md5Of(std::string(length, 'a')), QString::fromLatin1(digest)) << length;
}

TEST(Md5Context, PiecewiseFeedingEqualsWholeFeeding)
{
    std::string text;
    // The text contains zero bytes, and the shift changes the pattern every 128 bytes so that it
    // does not simply repeat every 256.
    for (int i = 0; i < 70000; ++i)
        text.push_back(char(i * 131 + (i >> 7)));
    const QString whole = md5Of(text);
    // Sizes 63 and 65 leave a different remainder in the 64-byte block after each update. With
    // 32768 the updates are 32768, 32768 and 4464 bytes.
    for (size_t piece : { 1, 63, 64, 65, 32768 })
        EXPECT_EQ(md5Of(text, piece), whole) << piece;

    Md5Context context;
    md5Init(&context);
    // A zero length and a null string must leave the context as it was, so the digest is that of
    // "abc" alone.
    md5Update(&context, "abc", 0);
    md5UpdateCString(&context, nullptr);
    md5UpdateCString(&context, "ab");
    md5UpdateCString(&context, "c");
    EXPECT_EQ(md5HexDigest(&context), md5Of("abc"));
}

TEST(Md5Context, HexEncodeLower)
{
    const uint8_t bytes[] = { 0x00, 0xFF };
    // Qt treats a null and an empty QString as equal, so this checks only that the result has no
    // characters.
    EXPECT_EQ(hexEncodeLower(bytes, 0), QString());
    EXPECT_EQ(hexEncodeLower(bytes, 2), QStringLiteral("00ff"));
}

} // namespace
