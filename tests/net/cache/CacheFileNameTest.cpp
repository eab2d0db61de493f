/*
 * Checks cache file names, the decimal form of a 31-bit hash of the address, against a second
 * implementation of that hash. Both get the same UTF-16 units, so a difference points to the
 * arithmetic.
 */
#include "net/cache/CacheFileName.h"

#include <QString>
#include <gtest/gtest.h>
#include <string>

namespace {

// Written separately from the description of the hash: 64-bit arithmetic
// masked to 32 bits, units taken by index.
uint32_t referenceHash(const std::u16string& s)
{
    const uint64_t mask = 0xFFFFFFFFull;
    uint64_t h = 0x9E3779B9ull;
    size_t i = 0;
    // Takes units in pairs: "ab" is one round, "a" goes straight to the odd-unit step, and an
    // empty string skips both.
    for (; i + 1 < s.size(); i += 2) {
        h = (h + s[i]) & mask;
        const uint64_t t = ((uint64_t(s[i + 1]) << 11) ^ h) & mask;
        h = ((h << 16) & mask) ^ t;
        h = (h + (h >> 11)) & mask;
    }
    if (i < s.size()) {
        h = (h + s[i]) & mask;
        // The mask drops bits shifted past 31; left in, the next right shift would bring them back
        // down.
        h = (h ^ (h << 11)) & mask;
        h = (h + (h >> 17)) & mask;
    }
    h = (h ^ (h << 3)) & mask;
    h = (h + (h >> 5)) & mask;
    h = (h ^ (h << 2)) & mask;
    h = (h + (h >> 15)) & mask;
    h = (h ^ (h << 10)) & mask;
    h &= 0x7FFFFFFFull;
    // Zero is replaced, so results run from 1 to 0x7FFFFFFF.
    return h == 0 ? 0x40000000u : uint32_t(h);
}

} // namespace

TEST(CacheFileName, MatchesAnIndependentHashOfTheWholeAddress)
{
    const std::u16string cases[] = {
        u"",
        u"a",
        u"ab",
        u"http://example.com/",
        u"http://example.com/page?x=1#top",
        u"http://example.com/page?x=1#tof",
        u"http://\u4F8B\u5B50.cn/\u00E9t\u00E9.css",
        u"https://img.shop.com/a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r/s/t/u/v/w/x/y/z.png",
    };
    for (const std::u16string& url : cases) {
        const QString text = QString::fromUtf16(url.data(), int(url.size()));
        const uint32_t expected = referenceHash(url);
        EXPECT_EQ(cacheStringHash(text), expected) << text.toStdString();
        EXPECT_EQ(cacheFileName(text), QString::number(expected));
        EXPECT_LT(expected, 0x80000000u);
    }
    // Query and fragment are part of the name.
    EXPECT_NE(cacheFileName(QStringLiteral("http://a.com/p?x=1")), cacheFileName(QStringLiteral("http://a.com/p")));
}
