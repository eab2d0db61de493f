/*
 * Tests the small rules that sort and rewrite addresses, hosts, rectangles, key records and
 * download headers. Most tests run a table of inputs through one function and print the input when
 * a row fails. Tests that depend on the configured domains use a fixture that installs the default
 * settings first; the others are plain tests that need no set-up.
 */
#include "engine/network/ContentPolicyRewrite.h"
#include "foundation/files/AppFolders.h"
#include "foundation/settings/CSettingManager.h"
#include "port/appstore/AppStoreURLHandler.h"
#include "port/util/PortUtilities.h"
#include "port/util/UrlClassification.h"
#include "tests/foundation/resources/ResourceTestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The maker's own domains come from the bundle defaults, as at a first start.
class UrlClassificationTest : public restest::DataRootTest {
protected:
    // The order matters: the folder must exist before the copy, because QFile::copy creates no
    // directories, and the defaults must be in place before the setting manager is first asked
    // for. A failed assertion here keeps the test body from running.
    void SetUp() override
    {
        DataRootTest::SetUp();
        QDir().mkpath(settingDirectory());
        QFile::copy(QStringLiteral(BRISENDA_SOURCE_DIR "/res/Brisenda/setting/defsetting.ini"),
            settingDirectory() + QStringLiteral("defsetting.ini"));
        ASSERT_NE(CSettingManager::instance(), nullptr);
    }
};

TEST_F(UrlClassificationTest, TypedAddressesGetHttpUnlessTheirSchemeIsLoadable)
{
    const struct {
        const char* typed;
        bool withAbout;
        const char* loaded;
    } rows[] = {
        { "example.org", true, "http://example.org" },
        { "https://example.org/a", true, "https://example.org/a" },
        { "HTTP://example.org", true, "HTTP://example.org" },
        { "about:blank", true, "about:blank" },
        { "about:blank", false, "http://about:blank" }, // the selection rule has no "about"
        { "c:\\file.txt", true, "c:\\file.txt" },       // a drive path: ":" second
        { "mailto:a@example.org", true, "mailto:a@example.org" },
        { "mail:a@example.org", true, "mail:a@example.org" },
        { "ftp://files.example.org", false, "ftp://files.example.org" },
        { "foo:bar", true, "http://foo:bar" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(completeTypedAddress(QString::fromUtf8(row.typed), row.withAbout), QString::fromUtf8(row.loaded)) << row.typed;
}

// An empty referrer stands for a load by the shell itself. That is enough for "ext:quit" but not
// for "ext:refresh", which needs an internal page or a maker host as its referrer. A maker host
// matches whole labels at the end of the name: "m." in front of the domain passes, while "not"
// joined to it or further labels after it fail.
TEST_F(UrlClassificationTest, InternalCommandsOnlyForTheShellAndTrustedPages)
{
    const struct {
        const char* address;
        const char* referrer;
        bool allowed;
    } rows[] = {
        { "ext:quit", "", true },                                // the shell's own load
        { "ext:quit", "http://evil.example.org/", false },       // a web page cannot quit the browser
        { "ext:quit", "ext:lp:lp_navi", true },
        { "EXT:QUIT", "", false },                               // only in exactly that form
        { "EXT:FL:list", "", true },                             // prefixes compare without case
        { "ext:scan_addr_book", "http://evil.example.org/", false },
        { "ext:settings/zoom", "http://m.brisenda.net/", true },
        { "ext:refresh", "", false },
        { "ext:refresh", "ext:lp:lp_navi", true },
        { "ext:refresh", "http://m.brisenda.net/page", true },   // a maker host
        { "ext:refresh", "https://BRISENDA.com/", true },
        { "ext:refresh", "http://notbrisenda.net/", false },     // a look-alike host
        { "ext:refresh", "http://brisenda.net.evil.org/", false },
        { "ext:refresh", "http://exa mple.com/", false },        // an invalid referrer
        { "ext:refresh", "about:blank", false },
    };
    for (const auto& row : rows)
        EXPECT_EQ(isInternalCommandUrl(QString::fromUtf8(row.address), QString::fromUtf8(row.referrer)), row.allowed)
            << row.address << " from " << row.referrer;
}

// The host decides, once the text is trimmed and any scheme and path are set aside. It passes as
// an IPv4 address or by its last label, which must be two letters or a listed name; "localhost"
// has neither. The address ending in 255 fails because the IPv4 rule stops at 254.
TEST_F(UrlClassificationTest, TextReadsAsAWebAddress)
{
    const struct {
        const char* text;
        bool address;
    } rows[] = {
        { "example.de", true },          // any two letters
        { "example.com", true },
        { "  www.example.org  ", true }, // trimmed
        { "example.abc", false },        // an unlisted three-letter name
        { "example.museum", true },
        { "example.COM", false },        // the names compare with case
        { "192.168.1.254", true },
        { "192.168.1.255", false },
        { "192.168.1", false },          // three parts: last part "1" is no name either
        { "localhost", false },
        { "", false },
        { "mailto:someone@example.org", false }, // no host
        { "http://example.org/path", true },
        { "c:example.com", false },      // ":" second: judged as typed, no host
    };
    for (const auto& row : rows)
        EXPECT_EQ(isLikelyWebAddress(QString::fromUtf8(row.text)), row.address) << row.text;
}

// Empty parts count and are never read as zero. ".10.0.0.1" splits into five parts and "10..0.1"
// into four with one empty, so both fail.
TEST(PortUtilities, IPv4PartsAreAtMost254AndExactlyFour)
{
    const struct {
        const char* host;
        bool ipv4;
    } rows[] = {
        { "10.0.0.1", true }, { "254.254.254.254", true }, { "10.0.0.255", false }, { "10.0.0", false },
        { "10.0.0.1.2", false }, { ".10.0.0.1", false }, { "10.0.0.1.", false }, { "10..0.1", false },
        { "10.0.0.a", false }, { "", false },
    };
    for (const auto& row : rows)
        EXPECT_EQ(isIPv4Address(QString::fromUtf8(row.host)), row.ipv4) << row.host;
}

TEST(PortUtilities, WhitespaceBecomesOneSpaceEach)
{
    // The text is changed in place. Tab, line feed and carriage return each become a space, and
    // the one at the end is kept, not trimmed.
    QString text = QStringLiteral("a\tb\nc d\r");
    collapseWhitespace(text);
    EXPECT_EQ(text, QStringLiteral("a b c d "));
    // A null string must come through as empty.
    QString empty;
    collapseWhitespace(empty);
    EXPECT_TRUE(empty.isEmpty());
}

TEST(PortUtilities, RectanglesScaleToContents)
{
    // Coordinates are divided by the scale. Enclosing takes the left and top edges down and the
    // right and bottom edges up: at scale 2, x 3 and width 7 span 1.5 to 5, which gives x 1 and
    // width 4. Without enclosing, values go to the nearest integer: 10 / 1.5 is 6.67 and becomes
    // 7, where cutting off would give 6.
    const struct {
        float scale;
        bool enclosing;
        QRect in, out;
    } rows[] = {
        { 1.0f, true, QRect(3, 5, 7, 9), QRect(3, 5, 7, 9) },
        { 2.0f, false, QRect(4, 6, 10, 20), QRect(2, 3, 5, 10) },
        { 2.0f, true, QRect(3, 5, 7, 9), QRect(1, 2, 4, 5) },   // 1.5..5, 2.5..7 enclosed
        { 1.5f, false, QRect(3, 3, 9, 10), QRect(2, 2, 6, 7) },  // 6.67 rounds to 7
        { 1.5f, true, QRect(1, 1, 3, 3), QRect(0, 0, 3, 3) },    // 0.67..2.67
    };
    for (const auto& row : rows)
        EXPECT_EQ(scaleRectToContents(row.scale, row.in, row.enclosing), row.out) << row.scale << " " << row.enclosing;
}

TEST(PortUtilities, KeyRecordsBecomePressesOrReleasesWithoutText)
{
    // The first argument selects the kind of event: 512 gives a release and 0 a press. The key
    // code is passed on as the native virtual key.
    auto release = makeKeyEvent(512, Qt::Key_Left);
    EXPECT_EQ(release->type(), QEvent::KeyRelease);
    EXPECT_EQ(release->nativeVirtualKey(), quint32(Qt::Key_Left));
    auto press = makeKeyEvent(0, Qt::Key_A);
    EXPECT_EQ(press->type(), QEvent::KeyPress);
    // Even a letter key carries no text, so code that receives this event must not expect a
    // character in it.
    EXPECT_TRUE(press->text().isEmpty());
    EXPECT_EQ(press->modifiers(), Qt::NoModifier);
}

TEST(PortUtilities, GbkQueriesArePercentEncodedInGbk)
{
    // "中" is D6 D0 in GBK; ASCII and existing escapes stay as written.
    EXPECT_EQ(urlWithEncoding(QStringLiteral("http://example.org/s?q=中&x=%2F"), QStringLiteral("GBK")).toEncoded(),
        QByteArray("http://example.org/s?q=%D6%D0&x=%2F"));
    // The same character takes three bytes in UTF-8 and two in GBK, so the encoding name alone
    // changes the query.
    EXPECT_EQ(urlWithEncoding(QStringLiteral("http://example.org/s?q=中"), QStringLiteral("UTF-8")).toEncoded(),
        QByteArray("http://example.org/s?q=%E4%B8%AD"));
}

// A store scheme is enough by itself, whatever follows it. A plain http address needs the given
// host, "/app/" in the path and "?mt=8" together; https is refused even with all three. QUrl
// lowers the case of scheme and host but not of the query, so "?MT=8" shows that the function
// itself compares without case.
TEST(AppStoreLinks, RecognisedStoreAddresses)
{
    const QString host = QStringLiteral("apps.store.example");
    const struct {
        const char* address;
        bool store;
    } rows[] = {
        { "itms-apps://anything", true },
        { "ITMS://Whatever/x", true },
        { "http://apps.store.example/cn/app/name/id123?mt=8", true },
        { "HTTP://Apps.Store.Example/cn/app/name/id123?MT=8", true },
        { "http://apps.store.example/cn/app/name/id123", false },   // no "?mt=8": a page
        { "http://apps.store.example/cn/album/id123?mt=8", false }, // no "/app/"
        { "http://other.example/cn/app/name/id123?mt=8", false },
        { "https://apps.store.example/cn/app/name/id123?mt=8", false },
    };
    for (const auto& row : rows)
        EXPECT_EQ(AppStoreURLHandler::isAppStoreURL(QUrl(QString::fromUtf8(row.address)), host), row.store) << row.address;
}

// Two independent decisions. An attachment disposition is dropped for a type that is to be shown,
// such as image/png or an empty type, and kept for text/plain and zip so that the download goes
// ahead. A file name ending in .vqs or .vqt forces a download even for text/html, with or without
// a disposition; .vq alone does not.
TEST(ContentPolicy, DispositionAndTypeDecideWhatTheEngineIsShown)
{
    const struct {
        const char* type;
        const char* disposition;
        const char* filename;
        bool dropDisposition;
        bool forceDownload;
    } rows[] = {
        { "image/png", "attachment; filename=\"a.png\"", "", true, false }, // shown
        { "text/plain", "attachment; filename=\"a.txt\"", "", false, false }, // the engine downloads it
        { "application/zip", "attachment", "", false, false },
        { "", "attachment", "", true, false },                              // an empty type shows
        { "text/html", "inline; filename=\"a.vqs\"", "a.vqs", false, true },
        { "text/html", "", "theme.vqt", false, true },
        { "text/html", "", "plain.vq", false, false },
    };
    for (const auto& row : rows) {
        const ContentPolicyRewrite rewrite = contentPolicyRewriteFor(
            { QString::fromUtf8(row.type), QByteArray(row.disposition), QString::fromUtf8(row.filename) });
        EXPECT_EQ(rewrite.dropDisposition, row.dropDisposition) << row.type << " " << row.disposition;
        EXPECT_EQ(rewrite.forceDownloadType, row.forceDownload) << row.type << " " << row.filename;
    }
    // Only the token before the first semicolon counts, compared without case. A header that is
    // empty, starts with a semicolon or begins with a parameter is no attachment.
    const struct {
        const char* value;
        bool attachment;
    } dispositions[] = {
        { "attachment; filename=x", true }, { "ATTACHMENT", true }, { "inline; filename=x", false },
        { "; filename=x", false }, { "filename=\"x\"", false }, { "name=\"x\"", false }, { "", false },
    };
    for (const auto& row : dispositions)
        EXPECT_EQ(isAttachmentDisposition(row.value), row.attachment) << row.value;
}

} // namespace
