/*
 * Exercises the cookie store from setting a cookie to the header text it returns, along with its
 * limits, eviction and clearing. A set either changes the cache and marks the store dirty or is
 * refused and changes nothing. Lookups gather the matching cookies of the host and its parent
 * domains, reading a domain's file when it is not in memory. Tests that look at files save first
 * or rely on eviction to write, and forgetEverything stands in for a restart.
 */
#include "net/cookie/CookieRW.h"
#include "tests/net/cookie/CookieTestSupport.h"
#include "foundation/files/VqFileUtil.h"
#include <QDir>

namespace {
using namespace cookietest;
using CookieStoreTest = CookieFixture;

TEST_F(CookieStoreTest, SecureAndHttpOnlyReachTheRightReaders)
{
    engine([] {
        ASSERT_TRUE(set("https://www.example.com/", "plain=1"));
        ASSERT_TRUE(set("https://www.example.com/", "sec=2; secure"));
        ASSERT_TRUE(set("https://www.example.com/", "ho=3; HttpOnly"));
        // Plain http loses only the secure cookie. HttpOnly concerns scripts, so a request still
        // carries that one.
        EXPECT_EQ(header("http://www.example.com/"), QStringLiteral("plain=1; ho=3"));
        EXPECT_EQ(header("https://www.example.com/"), QStringLiteral("plain=1; sec=2; ho=3"));
        // The second argument asks as a script would. The upper-case scheme must still count as
        // https, or the secure cookie would be missing.
        EXPECT_EQ(header("HTTPS://www.example.com/", true), QStringLiteral("plain=1; sec=2"));
        EXPECT_EQ(header("http://www.example.com/", true), QStringLiteral("plain=1"));
    });
}

TEST_F(CookieStoreTest, FullHostFirstThenShorterDomains)
{
    engine([] {
        ASSERT_TRUE(set("http://www.example.com/", "wide=1; domain=example.com"));
        ASSERT_TRUE(set("http://www.example.com/", "narrow=2"));
        // The wide cookie was stored first, so this order comes from the domains: the full host
        // goes before its parent.
        EXPECT_EQ(header("http://www.example.com/"), QStringLiteral("narrow=2; wide=1"));
        EXPECT_EQ(header("http://example.com/"), QStringLiteral("wide=1"));
        EXPECT_EQ(header("http://other.com/"), QString());

        QString annotated;
        CookieStore::instance().cookieHeaderForUrl(QUrl("http://www.example.com/"), annotated, { .withDomainPath = true });
        // Domain and path are added only where they differ from the full host and "/", so the
        // narrow cookie stays bare.
        EXPECT_EQ(annotated, QStringLiteral("narrow=2; wide=1;domain=.example.com"));
        ASSERT_TRUE(set("http://www.example.com/", "deep=3; domain=example.com; path=/p"));
        annotated.clear();
        CookieStore::instance().cookieHeaderForUrl(QUrl("http://www.example.com/p/q"), annotated, { .withDomainPath = true });
        EXPECT_EQ(annotated, QStringLiteral("narrow=2; wide=1;domain=.example.com; deep=3;domain=.example.com;path=/p"));
    });
}

TEST_F(CookieStoreTest, ReplacingAndDeleting)
{
    engine([] {
        ASSERT_TRUE(set("http://www.example.com/", "n=1; path=/a"));
        ASSERT_TRUE(set("http://www.example.com/", "n=2; path=/b"));
        ASSERT_TRUE(set("http://www.example.com/", "m=0"));
        // Same name, domain and path as the first cookie, so it replaces that one and goes to the
        // end, after "m". The cookie under "/b" has another path and is left alone.
        ASSERT_TRUE(set("http://www.example.com/", "n=3; path=/a"));
        EXPECT_EQ(header("http://www.example.com/a"), QStringLiteral("m=0; n=3"));
        EXPECT_EQ(header("http://www.example.com/b"), QStringLiteral("n=2; m=0"));

        // Clearing the dirty flag first makes the check below show that a deletion alone sets it
        // again.
        CookieStore::instance().flushIfDirty();
        EXPECT_FALSE(CookieStore::instance().isDirty());
        // A past date deletes its namesake, stores nothing, and still counts.
        EXPECT_TRUE(set("http://www.example.com/", "n=x; path=/a; expires=Thu, 01 Jan 1970 00:00:01 GMT"));
        EXPECT_TRUE(CookieStore::instance().isDirty());
        EXPECT_EQ(header("http://www.example.com/a"), QStringLiteral("m=0"));
    });
}

TEST_F(CookieStoreTest, ZeroMaxAgeDeletesTheCookie)
{
    engine([] {
        ASSERT_TRUE(set("http://www.example.com/", "session=abc; max-age=86400"));
        ASSERT_TRUE(set("http://www.example.com/", "other=1"));
        // An empty value is valid here; the lifetime of 0 is what removes the cookie. A negative
        // one does the same further down.
        EXPECT_TRUE(set("http://www.example.com/", "session=; Max-Age=0"));
        EXPECT_EQ(header("http://www.example.com/"), QStringLiteral("other=1"));
        EXPECT_TRUE(set("http://www.example.com/", "other=gone; max-age=-1"));
        EXPECT_EQ(header("http://www.example.com/"), QString());
        // Nothing comes back from the file either.
        CookieStore::instance().rw().saveAll();
        // The deleted cookie was persistent, so the reload would bring it back if the save had
        // kept its record.
        forgetEverything();
        EXPECT_EQ(header("http://www.example.com/"), QString());
    });
}

// A logout's past date, however it is written, ends the session cookie.
TEST_F(CookieStoreTest, LogoutDatesDeleteTheSession)
{
    // The first date is time 0 itself, which must count as past and not as a missing date. The
    // others vary the case, the dashes, the full weekday name, the two-digit year and a numeric
    // zone.
    const char* logouts[] = {
        "sid=x; Expires=Thu, 01 Jan 1970 00:00:00 GMT",
        "sid=; expires=thu, 01-jan-1970 00:00:01 gmt",
        "sid=; Expires=Thursday, 01-Jan-70 00:00:00 GMT",
        "sid=; Path=/; Expires=Mon, 01 Jan 1990 00:00:00 +0000",
    };
    engine([&] {
        for (const char* logout : logouts) {
            SCOPED_TRACE(logout);
            // Each round stores the session again, since the round before has deleted it.
            ASSERT_TRUE(set("http://www.example.com/", "sid=abc; max-age=86400"));
            ASSERT_TRUE(set("http://www.example.com/", "keep=1"));
            EXPECT_TRUE(set("http://www.example.com/", logout));
            EXPECT_EQ(header("http://www.example.com/"), QStringLiteral("keep=1"));
        }
    });
}

// One site cannot plant cookies without end: past the per-domain limit the
// oldest go, in memory and in the file.
TEST_F(CookieStoreTest, ADomainKeepsItsNewestCookiesUpToTheLimit)
{
    engine([] {
        // A large byte budget keeps eviction by size out of the way, so that only the count per
        // domain is tested.
        CookieCache::instance().setLimit(64 * 1024 * 1024);
        ASSERT_EQ(CookieCache::instance().perDomainLimit(), 180u);
        // Of the numbers 0 to 19999 the last 180 remain, so the oldest survivor is 20000 - 180 =
        // 19820.
        for (int i = 0; i < 20000; ++i)
            set("http://www.example.com/", QStringLiteral("c%1=%1; max-age=86400").arg(i));
        const QStringList sent = header("http://www.example.com/").split(QStringLiteral("; "));
        EXPECT_EQ(sent.size(), 180);
        EXPECT_EQ(sent.first(), QStringLiteral("c19820=19820"));
        EXPECT_EQ(sent.last(), QStringLiteral("c19999=19999"));
        // Another domain keeps its own.
        ASSERT_TRUE(set("http://other.example.org/", "k=1"));
        EXPECT_EQ(header("http://other.example.org/"), QStringLiteral("k=1"));
        CookieStore::instance().rw().saveAll();
        forgetEverything();
        // The count after the reload shows that the file holds no more than memory did.
        EXPECT_EQ(header("http://www.example.com/").split(QStringLiteral("; ")).size(), 180);
    });
}

TEST_F(CookieStoreTest, RefusedValuesChangeNothing)
{
    engine([] {
        EXPECT_FALSE(set("http://www.example.com/", ""));
        EXPECT_FALSE(set("", "a=b"));
        EXPECT_FALSE(set("http://www.example.com/", "a=b; max-age=soon"));
        // "ample.com" ends the host as text but not at a dot, so it is not a parent domain. In the
        // next case ".co.uk" is a generic second level shared by unrelated sites.
        EXPECT_FALSE(set("http://www.example.com/", "a=b; domain=ample.com"));
        EXPECT_FALSE(set("http://www.example.co.uk/", "a=b; domain=.co.uk"));
        // A carriage return in a stored value would later end up inside a request header.
        EXPECT_FALSE(set("http://www.example.com/", "a=b\rc"));
        EXPECT_FALSE(set("http://www.example.com/", QStringLiteral("big=") + QString(1024 * 1024, QLatin1Char('x'))));
        EXPECT_FALSE(CookieStore::instance().isDirty());
        // The text starts filled to show that neither call touches it. The return value separates
        // an invalid URL, false, from a valid one without cookies, true.
        QString text = QStringLiteral("keep");
        EXPECT_FALSE(CookieStore::instance().cookieHeaderForUrl(QUrl(), text));
        EXPECT_TRUE(CookieStore::instance().cookieHeaderForUrl(QUrl("http://www.example.com/"), text));
        EXPECT_EQ(text, QStringLiteral("keep"));
    });
}

TEST_F(CookieStoreTest, UpperCaseDomainsAreFound)
{
    engine([] {
        // Both the domain attribute and the host of a lookup are matched without regard to case,
        // so either spelling leads to the same entry.
        ASSERT_TRUE(set("http://www.example.com/", "a=1; domain=EXAMPLE.com"));
        EXPECT_EQ(header("http://www.example.com/"), QStringLiteral("a=1"));
        EXPECT_EQ(header("http://WWW.Example.COM/"), QStringLiteral("a=1"));
    });
}

TEST_F(CookieStoreTest, HostsWithoutDotStoreButNeverReceive)
{
    engine([] {
        EXPECT_TRUE(set("http://localhost/", "a=1"));
        // The cookie is stored, but a host without a dot has no candidate domains, so the lookup
        // fails before it reaches the entry. An address is its own candidate and works both ways.
        ASSERT_NE(CookieCache::instance().domain(QStringLiteral(".localhost")), nullptr);
        QString text;
        EXPECT_FALSE(CookieStore::instance().cookieHeaderForUrl(QUrl("http://localhost/"), text));
        EXPECT_TRUE(set("http://127.0.0.1/", "b=2"));
        EXPECT_EQ(header("http://127.0.0.1/"), QStringLiteral("b=2"));
    });
}

TEST_F(CookieStoreTest, EvictionWritesUnsavedDomainsAndReadsThemAgain)
{
    engine([] {
        // The budget is 15 KiB. Twelve cookies of about 1 KiB fit, and five more make about 17
        // KiB, so the oldest domains must go.
        CookieCache::instance().setLimit(15360);
        const QString big(1000, QLatin1Char('v'));
        // Twelve domains of about 1 KiB each: the budget holds fifteen.
        for (int i = 0; i < 12; ++i)
            ASSERT_TRUE(set(QStringLiteral("http://www.site%1.com/").arg(i), QStringLiteral("k=") + big + QStringLiteral("; max-age=86400")));
        EXPECT_EQ(CookieCache::instance().order().size(), 12);
        // Five more cookies of one new domain push the oldest others out.
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(set(QStringLiteral("http://www.new.com/"), QStringLiteral("k%1=").arg(i) + big + QStringLiteral("; max-age=86400")));
        EXPECT_LE(CookieCache::instance().total(), CookieCache::instance().limit());
        EXPECT_EQ(CookieCache::instance().domain(QStringLiteral(".www.site0.com")), nullptr);
        EXPECT_NE(CookieCache::instance().domain(QStringLiteral(".www.new.com")), nullptr);
        // Nothing here asks for a save, so the file exists only because eviction wrote the unsaved
        // domain before dropping it. The cookies need their long max-age for that.
        EXPECT_TRUE(QFile::exists(cookieFile(QStringLiteral(".www.site0.com"))));
        // The evicted domain comes back from its file.
        EXPECT_EQ(header("http://www.site0.com/"), QStringLiteral("k=") + big);
    });
}

TEST_F(CookieStoreTest, EvictionKeepsTheNewCookiesOwnDomainEvenOverBudget)
{
    engine([] {
        // The third cookie already passes 3000 bytes. The domain being written to is exempt from
        // eviction, as the new cookie would otherwise be dropped at once, so the total may stay
        // above the limit.
        CookieCache::instance().setLimit(3000);
        const QString big(1000, QLatin1Char('v'));
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(set(QStringLiteral("http://www.one.com/"), QStringLiteral("k%1=").arg(i) + big));
        EXPECT_EQ(CookieCache::instance().domain(QStringLiteral(".www.one.com"))->cookies.size(), 5u);
        EXPECT_GT(CookieCache::instance().total(), CookieCache::instance().limit());
    });
}

TEST_F(CookieStoreTest, ClearAllEmptiesMemoryAndFolder)
{
    engine([] {
        ASSERT_TRUE(set("http://www.example.com/", "a=1; max-age=86400"));
        CookieStore::instance().rw().saveAll();
        ASSERT_TRUE(QFile::exists(cookieFile(QStringLiteral(".www.example.com"))));
        // A folder left aside by an interrupted clear does not block the next one.
        createDirectory(cookieDirectory().chopped(1) + QStringLiteral(".tmp"));
        CookieStore::instance().clearAll();
        EXPECT_EQ(header("http://www.example.com/"), QString());
        // The folder must exist again, empty, for later saves, and the leftover beside it must be
        // gone as well.
        EXPECT_TRUE(QDir(cookieDirectory()).exists());
        EXPECT_TRUE(QDir(cookieDirectory()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        EXPECT_FALSE(QDir(cookieDirectory().chopped(1) + QStringLiteral(".tmp")).exists());
        EXPECT_TRUE(CookieStore::instance().isDirty());
    });
}

} // namespace
