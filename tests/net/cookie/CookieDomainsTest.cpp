/*
 * Checks the rules that decide which cookies belong to a request, without a store or files. A host
 * is expanded into candidate domains and a URL is reduced to a cookie path; CookieEntry then
 * compares a record with host, path, scheme and kind of reader. The remaining tests cover expiry
 * classes, the size of a record and which domain keys may become file names.
 */
#include "net/cookie/CookieDomains.h"
#include "net/cookie/CookieEntry.h"
#include <gtest/gtest.h>

namespace {

TEST(CookieDomains, Candidates)
{
    // Candidates run from the shortest domain to the full host. A generic second level such as
    // "com.cn" is not a candidate itself, so the list starts one label further left. An address
    // stands only for itself, and a host without a dot has no candidates.
    const struct {
        const char* host;
        QStringList candidates;
    } cases[] = {
        { "www.example.com", { "example.com", "www.example.com" } },
        { "a.b.example.com", { "example.com", "b.example.com", "a.b.example.com" } },
        { "www.example.com.cn", { "example.com.cn", "www.example.com.cn" } },
        { "example.co.uk", { "example.co.uk" } },
        { "example.com", { "example.com" } },
        { "192.0.2.20", { "192.0.2.20" } },
        { "localhost", {} },
        { "co.uk", {} },
        { ".example", {} },
        // Only second levels of 5 to 7 characters are generic.
        { "www.info.com", { "info.com", "www.info.com" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(domainCandidates(QString::fromLatin1(c.host)), c.candidates) << c.host;
}

TEST(CookieDomains, RequestPaths)
{
    // A trailing slash is dropped except at the root, percent escapes are decoded, and a URL
    // without a path gives an empty string and not "/".
    const struct {
        const char* url;
        const char* path;
    } cases[] = {
        { "http://h.example.com", "" },
        { "http://h.example.com/", "/" },
        { "http://h.example.com/a/", "/a" },
        { "http://h.example.com/a/b", "/a/b" },
        { "http://h.example.com/a%20b/", "/a b" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(requestPathForCookies(QUrl(QString::fromLatin1(c.url))), QString::fromLatin1(c.path)) << c.url;
}

TEST(CookieDomains, PathMatching)
{
    // The cookie path must cover whole segments, so "/a" takes in "/a/x" but not "/ab". Case
    // counts, and an empty request path does not match "/a".
    const struct {
        const char* cookiePath;
        const char* requestPath;
        bool match;
    } cases[] = {
        { "/", "/", true },
        { "/", "/anything", true },
        { "/a", "/a", true },
        { "/a", "/a/x", true },
        { "/a", "/ab", false },
        { "/a/", "/a", false }, // "/a/" reduced to "/a" for the request
        { "/a/", "/a/x", true },
        { "/A", "/a", false },
        { "/a", "", false },
    };
    for (const auto& c : cases) {
        auto record = std::make_unique<CookieRecord>();
        record->name = QStringLiteral("n");
        record->domain = QStringLiteral(".example.com");
        record->path = QString::fromLatin1(c.cookiePath);
        CookieEntry entry(std::move(record));
        EXPECT_EQ(entry.matches(QStringLiteral("example.com"), QString::fromLatin1(c.requestPath), false, false, 1000), c.match)
            << c.cookiePath << " " << c.requestPath;
    }
}

TEST(CookieDomains, SecureAndHttpOnlyAgainstSchemesAndScripts)
{
    // Secure demands https whoever reads. HttpOnly hides a cookie only in document mode, and https
    // does not lift that.
    const struct {
        bool secure, httpOnly, documentMode, https, match;
    } cases[] = {
        { false, false, false, false, true },
        { true, false, false, false, false },
        { true, false, false, true, true },
        { true, false, true, true, true },
        { false, true, false, false, true },
        { false, true, true, false, false },
        { false, true, true, true, false },
    };
    for (const auto& c : cases) {
        auto record = std::make_unique<CookieRecord>();
        record->domain = QStringLiteral(".example.com");
        record->path = QStringLiteral("/");
        record->secure = c.secure;
        record->httpOnly = c.httpOnly;
        CookieEntry entry(std::move(record));
        EXPECT_EQ(entry.matches(QStringLiteral("www.example.com"), QStringLiteral("/"), c.documentMode, c.https, 1000), c.match)
            << c.secure << c.httpOnly << c.documentMode << c.https;
    }
}

TEST(CookieDomains, ExpiryStatesAndSize)
{
    auto make = [](int64_t expiry, bool discard) {
        auto record = std::make_unique<CookieRecord>();
        record->name = QStringLiteral("na");
        record->value = QString::fromUtf8("v\xc3\xa9");
        record->path = QStringLiteral("/");
        record->expiry = expiry;
        record->discard = discard;
        return CookieEntry(std::move(record));
    };
    // With the time at 5000, an expiry up to 1000 seconds ahead is short-lived: 6000 still is,
    // 6001 is persistent. An expiry of 0 counts as past, and discard makes even 9000 expired.
    EXPECT_EQ(make(0, false).expiryState(5000), CookieEntry::Expired);
    EXPECT_EQ(make(4999, false).expiryState(5000), CookieEntry::Expired);
    EXPECT_EQ(make(6000, false).expiryState(5000), CookieEntry::ShortLived);
    EXPECT_EQ(make(6001, false).expiryState(5000), CookieEntry::Persistent);
    EXPECT_EQ(make(9000, true).expiryState(5000), CookieEntry::Expired);
    // "na" 2 + "vé" 3 + "/" 1 + "9000" 4 + "0" 1 + 3.
    EXPECT_EQ(make(9000, false).size(), 14u);
}

TEST(CookieDomains, FileSafeKeys)
{
    // A key needs its leading dot and a name after it. Slashes, double dots, spaces, control
    // characters and colons are refused, because a key becomes part of a file path.
    EXPECT_TRUE(isFileSafeDomainKey(QStringLiteral(".example.com")));
    EXPECT_TRUE(isFileSafeDomainKey(QStringLiteral(".192.0.2.1")));
    for (const char* bad : { ".", "example.com", "..", "./x", ".a/../b", ".a..b", ".a b", ".x\ny", ".a:b" })
        EXPECT_FALSE(isFileSafeDomainKey(QString::fromLatin1(bad))) << bad;
}

} // namespace
