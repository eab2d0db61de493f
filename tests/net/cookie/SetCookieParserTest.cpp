/*
 * Table-driven checks of the functions that turn a Set-Cookie value into a CookieRecord and judge
 * the result. The parse helper feeds a URL and a header value to parseSetCookie with a fixed
 * current time, so relative expiries come out as exact numbers. Dates are also tested directly
 * through parseCookieDate. Domain and character checks run as a second step on an already parsed
 * record, because parsing accepts cookies that validateCookieDomain or isStorableCookieText then
 * turns down.
 */
#include "net/cookie/SetCookieParser.h"
#include <gtest/gtest.h>

namespace {

constexpr int64_t kNow = 1700000000;
// 2021-06-09 10:18:14 UTC
constexpr int64_t kJune2021 = 1623233894;

// The parser's verdict beside the record it filled. Where a row expects a refusal, the tests look
// at ok alone and leave r unread.
struct Parsed {
    bool ok;
    CookieRecord r;
};

Parsed parse(const char* url, const char* value)
{
    // The record starts out fresh for each call, so nothing carries over from one row to the next.
    // The time passed is kNow, not a clock reading.
    Parsed p;
    p.ok = parseSetCookie(p.r, QUrl(QString::fromLatin1(url)), QString::fromLatin1(value), kNow);
    return p;
}

TEST(SetCookieParser, NamesValuesAndAttributes)
{
    // In "  a = b ; path=/x" the name is trimmed to "a" but the value stays " b ". The name ends
    // at the first "=", so "a=x=y" gives "x=y" and "a;b=c" gives the name "a;b". Attribute names
    // are not trimmed before the "=": "Path =/x" is ignored and the path stays "/". A value
    // switches HttpOnly off but leaves Secure on, and the last of two Paths wins. Domains gain a
    // leading dot and keep their case.
    const struct {
        const char* value;
        const char* name;
        const char* val;
        const char* domain;
        const char* path;
        bool secure, httpOnly;
    } cases[] = {
        { "a", "a", "", ".www.example.com", "/", false, false },
        { "a=b", "a", "b", ".www.example.com", "/", false, false },
        { "  a = b ; path=/x", "a", " b ", ".www.example.com", "/x", false, false },
        { "a=b; HttpOnly", "a", "b", ".www.example.com", "/", false, true },
        { "a=b; httponly=1", "a", "b", ".www.example.com", "/", false, false },
        { "a=b; secure=1", "a", "b", ".www.example.com", "/", true, false },
        { "a=b; Secure; Path=/p; Path=/q", "a", "b", ".www.example.com", "/q", true, false },
        { "a=b; Path =/x", "a", "b", ".www.example.com", "/", false, false },
        { "a=b; domain=example.com", "a", "b", ".example.com", "/", false, false },
        { "a=b; domain=EXAMPLE.com", "a", "b", ".EXAMPLE.com", "/", false, false },
        { "a=x=y", "a", "x=y", ".www.example.com", "/", false, false },
        { "a;b=c", "a;b", "c", ".www.example.com", "/", false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const Parsed p = parse("http://www.example.com/dir/page", c.value);
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.r.name, QString::fromLatin1(c.name));
        EXPECT_EQ(p.r.value, QString::fromLatin1(c.val));
        EXPECT_EQ(p.r.domain, QString::fromLatin1(c.domain));
        EXPECT_EQ(p.r.path, QString::fromLatin1(c.path));
        EXPECT_EQ(p.r.secure, c.secure);
        EXPECT_EQ(p.r.httpOnly, c.httpOnly);
        // 0 means the cookie has no expiry, which holds for each row here since none carries
        // Max-Age or Expires.
        EXPECT_EQ(p.r.expiry, 0);
    }
}

TEST(SetCookieParser, OtherAttributesAreKeptForTheSizeOnly)
{
    // version becomes a number while port stays text, and discard needs an "=" to be recognised at
    // all.
    const Parsed p = parse("http://h.example.com/", "a=b; version=1; port=80; comment=x; discard=yes");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.r.version, 1);
    EXPECT_EQ(p.r.port, QStringLiteral("80"));
    EXPECT_TRUE(p.r.discard);
    // Without "=" only secure and httponly are understood.
    EXPECT_FALSE(parse("http://h.example.com/", "a=b; discard").r.discard);
}

TEST(SetCookieParser, Expiries)
{
    // Plain numbers count from kNow for both attributes: 3600 gives 1700003600. Since 0 already
    // means "no expiry", a moment at or before the epoch is stored as 1: the date one second
    // before 1970 parses to -1 and ends up as 1. An unreadable value fails the whole cookie
    // instead of dropping just the attribute.
    const struct {
        const char* value;
        bool ok;
        int64_t expiry;
    } cases[] = {
        { "a=b; Max-Age=3600", true, kNow + 3600 },
        // A zero or negative Max-Age is a site deleting its cookie: an expiry
        // long past ("expires=0" stays a cookie without expiry).
        { "a=b; max-age=0", true, 1 },
        { "a=b; Max-Age=-1", true, 1 },
        { "a=b; max-age=-3600", true, 1 },
        { "a=b; max-age=-", false, 0 },
        { "a=b; expires=0", true, 0 },
        { "a=b; max-age=soon", false, 0 },
        { "a=b; expires=3600", true, kNow + 3600 },
        { "a=b; max-age=Wed, 09 Jun 2021 10:18:14 GMT", true, kJune2021 },
        { "a=b; expires=Wed, 09 Jun 2021 10:18:14 GMT", true, kJune2021 },
        // An Expires is a date whatever zone it names; a Max-Age needs one.
        { "a=b; expires=Wed, 09 Jun 2021 10:18:14 +0000", true, kJune2021 },
        { "a=b; max-age=Wed, 09 Jun 2021 10:18:14 +0000", false, 0 },
        // The epoch is a past date: the cookie of that name goes.
        { "a=b; expires=Thu, 01 Jan 1970 00:00:00 GMT", true, 1 },
        { "a=b; Expires=Wed, 31 Dec 1969 23:59:59 GMT", true, 1 },
        { "a=b; expires=Thu, 01 Jan 1970 00:00:01 GMT", true, 1 },
        { "a=b; expires=Sat, 31-Feb-2024 00:00:00 GMT", false, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const Parsed p = parse("http://www.example.com/", c.value);
        EXPECT_EQ(p.ok, c.ok);
        // A refused row's expiry of 0 is only a filler and is not compared.
        if (c.ok)
            EXPECT_EQ(p.r.expiry, c.expiry);
    }
}

// Dates by the cookie-date algorithm: tokens in any order and case, the
// weekday and zone ignored, two-digit years 70-99 in the 1900s and 00-69 in
// the 2000s.
TEST(SetCookieParser, CookieDates)
{
    // Single digits are fine in a time: 1:2:3 is 3723 seconds into the day against 37094 for
    // 10:18:14, so the result is 33371 below kJune2021. A zone such as +0200 shifts nothing. The
    // year 69 becomes 2069 and 70 becomes 1970. The earliest year accepted is 1601, and day,
    // month, year and a time with seconds must all be present.
    const struct {
        const char* text;
        bool ok;
        int64_t seconds;
    } cases[] = {
        { "Wed, 09 Jun 2021 10:18:14 GMT", true, kJune2021 },
        { "wed, 09 jun 2021 10:18:14 gmt", true, kJune2021 },
        { "WEDNESDAY, 09-JUN-21 10:18:14 GMT", true, kJune2021 },
        { "Wednesday, 09-Jun-21 10:18:14 GMT", true, kJune2021 },
        { "Wed, 9-Jun-2021 10:18:14 gmt", true, kJune2021 },
        { "Wed Jun  9 10:18:14 2021", true, kJune2021 },
        { "Wed, Jun 09 10:18:14 2021", true, kJune2021 },
        { "Wed, 09 Jun 2021 10:18:14 +0200", true, kJune2021 },
        { "Wed, 09 Jun 2021 10:18:14 UTC", true, kJune2021 },
        { "Xyz, 09 June 2021 10:18:14", true, kJune2021 },
        { "  09 Jun 2021 10:18:14  ", true, kJune2021 },
        { "09 Jun 2021 1:2:3 GMT", true, 1623200523 },
        { "Thu, 01 Jan 1970 00:00:00 GMT", true, 0 },
        { "Wed, 31 Dec 1969 23:59:59 GMT", true, -1 },
        { "Mon, 01 Jan 1601 00:00:00 GMT", true, -11644473600 },
        { "Thu, 01-Jan-69 00:00:00 GMT", true, 3124224000 },
        { "Fri, 01-Jan-70 00:00:00 GMT", true, 0 },
        { "Fri, 01-Jan-99 00:00:00 GMT", true, 915148800 },
        { "Sat, 01-Jan-00 00:00:00 GMT", true, 946684800 },
        { "Thu, 29 Feb 2024 00:00:00 GMT", true, 1709164800 },
        { "Sat, 31-Feb-2024 00:00:00 GMT", false, 0 },
        { "Sun, 31 Dec 1600 23:59:59 GMT", false, 0 },
        { "Wed, 09 Jun 2021 24:00:00 GMT", false, 0 },
        { "Wed, 09 Jun 2021 10:60:00 GMT", false, 0 },
        { "Wed, 00 Jun 2021 10:18:14 GMT", false, 0 },
        { "Wed, 32 Jun 2021 10:18:14 GMT", false, 0 },
        { "Wed, 09 Foo 2021 10:18:14 GMT", false, 0 },
        { "Wed, 09 Jun 10:18:14 GMT", false, 0 },
        { "Wed, 09 Jun 2021 GMT", false, 0 },
        { "Wed, 09 Jun 2021 10:18 GMT", false, 0 },
        { "Wed, 09 Jun 20211 10:18:14 GMT", false, 0 },
        { "", false, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // No row expects 12345, so a parser that reports success without writing the result is
        // caught.
        int64_t seconds = 12345;
        EXPECT_EQ(parseCookieDate(QString::fromLatin1(c.text), seconds), c.ok);
        if (c.ok) {
            EXPECT_EQ(seconds, c.seconds);
        }
    }
}

TEST(SetCookieParser, DefaultPaths)
{
    // The rows agree with taking the URL's path up to and including its first slash: "/a/b/c"
    // gives "/" and "lp/x" gives "lp/". An empty path becomes "/".
    const struct {
        const char* url;
        const char* path;
    } cases[] = {
        { "http://h.example.com/a/b/c", "/" },
        { "http://h.example.com", "/" },
        { "ext:lp/x", "lp/" },
    };
    for (const auto& c : cases) {
        const Parsed p = parse(c.url, "a=b");
        EXPECT_EQ(p.r.path, QString::fromLatin1(c.path)) << c.url;
    }
}

TEST(SetCookieParser, DomainCheck)
{
    const struct {
        const char* url;
        const char* value;
        bool accepted;
    } cases[] = {
        { "http://www.example.com/", "a=b", true },
        { "http://www.example.com/", "a=b; domain=example.com", true },
        { "http://www.example.com/", "a=b; domain=EXAMPLE.com", true },
        { "http://www.example.com/", "a=b; domain=.www.example.com", true },
        { "http://www.example.com/", "a=b; domain=ample.com", false },
        { "http://www.example.com/", "a=b; domain=.other.com", false },
        { "http://www.example.com/", "a=b; domain=sub.www.example.com", false },
        { "http://localhost/", "a=b", true },
        { "ext:x", "a=b; path=/", false },
        // Public suffixes: one site cannot set cookies for every site under one.
        { "http://www.example.co.uk/", "a=b; Domain=.co.uk", false },
        { "http://www.example.co.uk/", "a=b; domain=example.co.uk", true },
        { "http://www.example.com/", "a=b; domain=com", false },
        { "http://www.example.com/", "a=b; domain=.COM", false },
        { "http://me.github.io/", "a=b; domain=github.io", false },
        { "http://me.github.io/", "a=b", true },
        { "http://github.io/", "a=b", false },
        { "http://intranet/", "a=b", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const Parsed p = parse(c.url, c.value);
        // Parsing has to succeed even for the rows with a bad domain, as the refusal belongs to
        // validateCookieDomain.
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(validateCookieDomain(p.r, QUrl(QString::fromLatin1(c.url))), c.accepted) << p.r.domain.toStdString();
    }
}

// What the store refuses to keep whatever the parser made of it.
TEST(SetCookieParser, StorableNamesAndValues)
{
    // The values are QStrings because one holds a NUL, and its explicit length of 5 keeps the text
    // from ending there. Tab is the one control character that passes. On size, a name of 1 plus a
    // value of 4094 fits the limit of 4096, and 2 plus 4095 is 4097 and does not. Read as Latin-1,
    // the bytes c3 a9 are two characters above the ASCII range, and these are allowed.
    const struct {
        QString value;
        bool storable;
    } cases[] = {
        { QStringLiteral("a=b"), true },
        { QStringLiteral("a=b\tc"), true },
        { QStringLiteral("a=b\rc"), false },
        { QStringLiteral("a=b\nc"), false },
        { QString::fromLatin1("a\x01=b"), false },
        { QString::fromLatin1("a=b\x7f"), false },
        { QString::fromLatin1("a=b\0c", 5), false },
        { QStringLiteral("a;b=c"), false },
        { QStringLiteral("a=") + QString(4094, QLatin1Char('v')), true },
        { QStringLiteral("ab=") + QString(4095, QLatin1Char('v')), false },
        { QString::fromLatin1("u=caf\xc3\xa9"), true },
    };
    for (const auto& c : cases) {
        CookieRecord r;
        ASSERT_TRUE(parseSetCookie(r, QUrl(QStringLiteral("http://www.example.com/")), c.value, kNow));
        // Only the first 40 characters go into the failure message, as two of the values run to
        // thousands.
        EXPECT_EQ(isStorableCookieText(r, 4096), c.storable) << c.value.left(40).toStdString();
    }
}

} // namespace
