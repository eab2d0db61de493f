/*
 * Checks the two steps that decide how long a response stays fresh: reading HTTP dates, and
 * turning caching headers into an expiry time. Headers are first gathered from a response into
 * CacheHeaders, then expiryTime works from those and a given now. The clock is passed in, so the
 * tests need no fixture.
 */
#include "net/cache/HttpFreshness.h"
#include "net/transaction/ResourceResponse.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {
// An empty list is valid and gives a response without caching headers.
ResourceResponse responseWith(std::initializer_list<std::pair<const char*, const char*>> headers)
{
    ResourceResponse response(QUrl(QStringLiteral("http://a.shop.com/")));
    for (const auto& [name, value] : headers)
        response.setHttpHeaderField(QString::fromLatin1(name), QString::fromLatin1(value));
    return response;
}

// 1994-11-06 08:49:37 UTC
constexpr double kDate = 784111777;
} // namespace

TEST(HttpFreshness, ReadsTheThreeDateForms)
{
    EXPECT_EQ(parseHttpDate(QStringLiteral("Sun, 06 Nov 1994 08:49:37 GMT")), kDate);
    EXPECT_EQ(parseHttpDate(QStringLiteral("Sunday, 06-Nov-94 08:49:37 GMT")), kDate);
    EXPECT_EQ(parseHttpDate(QStringLiteral("Sun Nov  6 08:49:37 1994")), kDate);
    // An unreadable date is NaN, which equals nothing, itself included, hence isnan. 31 February
    // is rejected and not carried over into March.
    EXPECT_TRUE(std::isnan(parseHttpDate(QStringLiteral("0"))));
    EXPECT_TRUE(std::isnan(parseHttpDate(QStringLiteral("Sun, 31 Feb 1994 08:49:37 GMT"))));
    EXPECT_TRUE(std::isnan(parseHttpDate(QString())));
}

TEST(HttpFreshness, ExpiryFromTheCachingHeaders)
{
    // Puts now 1000 s after the Date header used below. With max-age=600 that gives 600 - 1000, so
    // the response expired 400 s ago, although its Age of 100 alone would leave it fresh.
    const double now = kDate + 1000;
    const struct {
        ResourceResponse response;
        double expiry;
        bool noCache;
    } cases[] = {
        // max-age 600, Age 100: fresh for 500 more seconds.
        {responseWith({{"Cache-Control", "public, max-age=600"}, {"Age", "100"}}), now + 500, false},
        // The Date says 1000 s old, more than Age.
        {responseWith({{"Cache-Control", "max-age=600"}, {"Age", "100"}, {"Date", "Sun, 06 Nov 1994 08:49:37 GMT"}}), now - 400, false},
        // Expires one hour after Date.
        {responseWith({{"Date", "Sun, 06 Nov 1994 08:49:37 GMT"}, {"Expires", "Sun, 06 Nov 1994 09:49:37 GMT"}}), now + 3600 - 1000, false},
        // A tenth of the time since Last-Modified (10000 s before now).
        {responseWith({{"Last-Modified", "Sun, 06 Nov 1994 06:19:37 GMT"}}), now + 1000, false},
        // Nothing: stale at once.
        {responseWith({}), now, false},
        {responseWith({{"Cache-Control", "no-store, max-age=600"}}), now + 600, true},
        {responseWith({{"Cache-Control", "No-Cache"}}), now, true},
    };
    for (const auto& c : cases) {
        const CacheHeaders headers = CacheHeaders::fromResponse(c.response);
        EXPECT_DOUBLE_EQ(expiryTime(headers, now), c.expiry);
        // noCache is separate from the expiry: the no-store row still gets its 600 s, so a caller
        // has to look at both.
        EXPECT_EQ(headers.noCache, c.noCache);
    }
}
