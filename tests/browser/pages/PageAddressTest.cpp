/*
 * Checks the text functions behind page addresses, mostly with tables of input and expected
 * output, and the record that holds a page's properties. The functions are called directly, with
 * no window or engine set up. The last test first resets a record and then reads its address on a
 * second thread while the main thread keeps rewriting it.
 */
#include <gtest/gtest.h>

#include "browser/pages/PageAddress.h"
#include "browser/pages/WebProperty.h"

#include <thread>

namespace {

// Both texts are taken as UTF-8, and the input is printed when a case fails.
struct TextCase {
    const char* in;
    const char* out;
};

TEST(PageAddress, StripExtPrefix)
{
    // A prefix is "ext:", a word and a colon, and it goes wherever it stands: "ext:a:ext:a:b"
    // loses two and leaves "b", and the third case also loses the one in the middle of its
    // address.
    const TextCase cases[] = {
        { "ext:a:http://a.com/x", "http://a.com/x" },
        { "ext:a:ext:a:b", "b" },
        { "ext:e:http://b.com/ext:e:y", "http://b.com/y" },
        { "ext:word:http://c.com/p?q=1", "http://c.com/p?q=1" },
        { "ext:one:two", "two" },
        { "ext:lp:lp_navi", "lp_navi" },
        { "http://plain.com/", "http://plain.com/" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(stripExtPrefix(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(PageAddress, AddDefaultScheme)
{
    // Text with a colon or a leading slash comes back unchanged, so "example.com:8080" gets no
    // scheme. The space in "a b" stays, because escaping is not part of this step.
    const TextCase cases[] = {
        { "example.com", "http://example.com" },
        { "example.com:8080", "example.com:8080" },
        { "ftp://x.org", "ftp://x.org" },
        { "/local/file.html", "/local/file.html" },
        { "a b", "http://a b" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(addDefaultScheme(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(PageAddress, UrlFromAddressString)
{
    // Here the default scheme and the escaping come together. The Chinese character is three bytes
    // in UTF-8, E4 B8 AD, and each becomes one escape.
    const TextCase cases[] = {
        { "example.com/a", "http://example.com/a" },
        { "http://x.org/a b", "http://x.org/a%20b" },
        { "x.org/\xe4\xb8\xad", "http://x.org/%E4%B8%AD" },
        // An escape already in the text is decoded and escaped once only.
        { "x.org/a%20b c", "http://x.org/a%20b%20c" },
    };
    for (const auto& c : cases) {
        auto url = urlFromAddressString(QString::fromUtf8(c.in));
        ASSERT_TRUE(url) << c.in;
        EXPECT_EQ(url->toString(QUrl::FullyEncoded), QString::fromUtf8(c.out)) << c.in;
    }
    // A null and an empty text both give no address at all, rather than an empty one.
    EXPECT_FALSE(urlFromAddressString(QString()));
    EXPECT_FALSE(urlFromAddressString(QStringLiteral("")));
}

TEST(PageAddress, AppStoreLinks)
{
    const QString host = QStringLiteral("apps.store.example");
    // The case of the letters does not matter. The last three entries each miss one thing: the
    // "?mt=" part, the configured host, and "app" in the path.
    struct Case {
        const char* text;
        bool link;
    } cases[] = {
        { "itms://x", true },
        { "ITMS://anything", true },
        // 34 characters: never a web store link; 35 with the form: one.
        { "http://apps.store.example/app/?mt=", false },
        { "http://apps.store.example/app/?mt=8", true },
        { "HTTP://Apps.Store.Example/us/app/name/id1?mt=8", true },
        { "http://apps.store.example/us/app/name/id12345", false },
        { "http://other.example/us/app/name/id1?mt=8", false },
        { "http://apps.store.example/us/book/id12345?mt=8", false },
    };
    // Pins the length of the third entry, so an edit that reorders the table or moves the boundary
    // shows up here.
    ASSERT_EQ(QString::fromUtf8(cases[2].text).size(), 34);
    for (const auto& c : cases)
        EXPECT_EQ(isAppStoreLink(QString::fromUtf8(c.text), host), c.link) << c.text;
    // No host configured: only "itms://" links.
    EXPECT_FALSE(isAppStoreLink(QStringLiteral("http://apps.store.example/us/app/n/id1?mt=8"), QString()));
}

TEST(PageAddress, CommandHashAndUuids)
{
    // The hash starts from 0 and multiplies by 31 before adding each byte, so an empty text stays
    // at 0.
    EXPECT_EQ(commandHash(QString()), 0);
    EXPECT_EQ(commandHash(QStringLiteral("a")), 97);
    // "ab" = 97 * 31 + 98; a non-ASCII byte counts unsigned: "é" = C3 A9.
    EXPECT_EQ(commandHash(QStringLiteral("ab")), 97 * 31 + 98);
    // Unsigned bytes give 195 * 31 + 169 = 6214; signed ones would give -61 * 31 - 87 = -1978.
    EXPECT_EQ(commandHash(QString::fromUtf8("\xc3\xa9")), 0xC3 * 31 + 0xA9);
    // 32-bit wrap: the long text worked out apart, as unsigned.
    uint32_t h = 0;
    // Worked out in unsigned arithmetic, which wraps at 32 bits by definition, where signed
    // overflow would be undefined.
    for (unsigned char b : QByteArray("PageManager.openUrl"))
        h = h * 31u + b;
    EXPECT_EQ(commandHash(QStringLiteral("PageManager.openUrl")), static_cast<int32_t>(h));
    // The fixed value has its top bit set, so the hash is negative. It also catches a change made
    // to both the function and the loop above.
    EXPECT_EQ(commandHash(QStringLiteral("PageManager.openUrl")), static_cast<int32_t>(0xe4b0fad5u));

    const QString uuid = makeUuid();
    // Thirty-two digits and four hyphens. Only the shape is checked, and that a second call gives
    // a different text.
    EXPECT_EQ(uuid.size(), 36);
    EXPECT_EQ(uuid.count(QLatin1Char('-')), 4);
    EXPECT_NE(makeUuid(), uuid);
}

TEST(PageAddress, ShortDisplayUrl)
{
    // The scheme goes, also from an address inside the query. A colon alone does not decide:
    // "mail.x:8080" is cut down to "8080", while "about:blank" and ".x:y" come back whole.
    const TextCase cases[] = {
        { "http://a.com/x", "a.com/x" },
        { "http://a.com/?u=http://b", "a.com/?u=b" },
        { "https://s.com/", "s.com/" },
        { "ftp://f.org/p", "f.org/p" },
        { "about:blank", "about:blank" },
        { ".x:y", ".x:y" },
        { "mail.x:8080", "8080" },
        { "a.b", "a.b" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(shortDisplayURL(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// A fresh record is empty; a reset keeps identity, place and history flags;
// readers on another thread see the old or the new text, never a freed one.
TEST(WebPropertyRecord, ResetAndConcurrentReads)
{
    WebPropertyPtr p = WebProperty::initWithTag(5);
    EXPECT_TRUE(p->url().isNull());
    EXPECT_TRUE(p->title().isNull());
    EXPECT_EQ(p->state(), 0);
    EXPECT_EQ(p->index(), 0);
    // Each value set here differs from that of a fresh record, so the checks after the reset can
    // tell what was kept from what was cleared.
    p->setIndex(3);
    p->setActive(true);
    p->setCanGoBack(true);
    p->setUrl(QStringLiteral("http://a/"));
    p->setState(2);
    p->setProgress(1.0f);
    p->setHomePage(true);
    p->reset();
    EXPECT_EQ(p->tag(), 5);
    EXPECT_EQ(p->index(), 3);
    EXPECT_TRUE(p->isActive());
    EXPECT_TRUE(p->canGoBack());
    EXPECT_TRUE(p->url().isNull());
    EXPECT_EQ(p->state(), 0);
    EXPECT_EQ(p->progress(), 0.0f);
    EXPECT_FALSE(p->isHomePage());

    std::atomic<bool> stop { false };
    std::atomic<int> bad { 0 };
    std::thread reader([&] {
        while (!stop) {
            const QString u = p->url();
            // Empty text is allowed because the reset left the address null, and the reader may
            // look before the first write.
            if (!u.isEmpty() && u != QLatin1String("http://one/") && u != QLatin1String("http://two/"))
                ++bad;
        }
    });
    for (int i = 0; i < 20000; ++i)
        p->setUrl(i % 2 ? QStringLiteral("http://one/") : QStringLiteral("http://two/"));
    // Set before the join, or the reader would never leave its loop. The count is read after the
    // join, when it can no longer change.
    stop = true;
    reader.join();
    EXPECT_EQ(bad, 0);
}

} // namespace
