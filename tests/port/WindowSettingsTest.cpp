/*
 * Checks how a changed setting reaches an open window. The value is put in the store, the store
 * reports which groups changed, and command 39 carries those groups to the window as a bit mask.
 * The tests then look at the effect on the page, in computed styles, script results, user agent,
 * encoding or image requests. Sending the same change with an empty mask shows which settings wait
 * for their group and which are applied regardless.
 */
#include "tests/port/PortTestSupport.h"

#include "foundation/settings/UserAgent.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QWebElement>
#include <gtest/gtest.h>

using namespace porttest;

namespace {

class WindowSettings : public PortTest {
protected:
    // Changes one setting on the main thread and posts 39 with the groups the
    // change touched (or none), taken from the store as the settings agent
    // takes them for every tab's wrapper.
    void applyChange(CWebView* window, const char* key, const QString& value, bool dirtyGroups = true)
    {
        // Result thrown away on purpose: it empties the store's record of earlier changes, so the
        // call after set() returns the groups of this one change.
        settings->takeChangedGroups();
        set(key, value);
        const uint32_t changed = settings->takeChangedGroups();
        // With dirtyGroups false the new value is in the store all the same; the window is just
        // not told which group to read again.
        send(window, 39, dirtyGroups ? changed : 0);
    }
    QString computed(CWebView* window, const char* selector, const char* property)
    {
        QString value;
        onEngine([&] {
            // Asks for the computed style, so a size that comes from the settings is seen although
            // no rule in the page sets one.
            value = window->page()->mainFrame()->findFirstElement(QString::fromLatin1(selector))
                        .styleProperty(QString::fromLatin1(property), QWebElement::ComputedStyle);
        });
        return value;
    }
    QString text(CWebView* window)
    {
        QString value;
        onEngine([&] { value = window->page()->mainFrame()->toPlainText().trimmed(); });
        return value;
    }
};

} // namespace

TEST_F(WindowSettings, EachDirtyGroupIsAppliedAndOnlyIt)
{
    // The script replaces the x, so the paragraph's text tells whether scripts ran: "ran" if they
    // did, "x" if not.
    const QString page = QStringLiteral("<p id=p>x</p><script>document.getElementById('p').textContent = 'ran';</script>");
    const struct {
        const char* key;
        const char* value;
        bool dirty;
        const char* fontSize; // computed size of the paragraph
        const char* text;     // what the script left
    } rows[] = {
        { "DefaultFontSize", "30", true, "30px", "ran" },
        { "DefaultFontSize", "30", false, "14px", "ran" }, // no dirty group: not applied
        { "EnableJavaScript", "false", true, "14px", "x" },
        { "EnableJavaScript", "false", false, "14px", "ran" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.key) + (row.dirty ? " dirty" : " clean"));
        // A new store for each row, or the 30 of the first row would still be there in the second.
        // The window is closed at the end of the pass because it works with the store that the
        // next pass replaces.
        settings = std::make_unique<CSettingManager>(std::make_unique<NoSaveTimer>());
        CWebView* window = open();
        applyChange(window, row.key, QString::fromLatin1(row.value), row.dirty);
        // Loaded after the change, since the script setting has to be in force when the page's
        // script is reached.
        ASSERT_TRUE(load(window, page));
        EXPECT_EQ(computed(window, "#p", "font-size"), QString::fromLatin1(row.fontSize));
        EXPECT_EQ(text(window), QString::fromLatin1(row.text));
        close(window);
    }
}

TEST_F(WindowSettings, WithoutADirtyGroupOnlyTheFontsAreSet)
{
    CWebView* window = open();
    // Plants a font that differs from the expected one in both pages, so the Tahoma found
    // afterwards must have been set by command 39.
    onEngine([&] {
        window->page()->settings()->setFontFamily(QWebSettings::StandardFont, QStringLiteral("Courier"));
        window->companionPage()->settings()->setFontFamily(QWebSettings::SansSerifFont, QStringLiteral("Courier"));
    });
    applyChange(window, "UserAgentType", QStringLiteral("2"), false);
    onEngine([&] {
        EXPECT_EQ(window->page()->settings()->fontFamily(QWebSettings::StandardFont), QStringLiteral("Tahoma"));
        EXPECT_EQ(window->companionPage()->settings()->fontFamily(QWebSettings::SansSerifFont), QStringLiteral("Tahoma"));
    });
    // The network group was not applied.
    EXPECT_EQ(window->userAgent(), userAgentForType(1, settings->snapshot()->defaultUserAgent));
    // Group numbers are bit positions in the mask, hence the shift. The value stored above is not
    // set again; naming its group is enough to apply it.
    send(window, 39, 1u << NetworkGroup); // the same change, its group dirty
    const QString desktop = userAgentForType(2, settings->snapshot()->defaultUserAgent);
    // Guards the comparisons below, which two empty strings would also pass.
    ASSERT_FALSE(desktop.isEmpty());
    EXPECT_EQ(window->userAgent(), desktop);
    onEngine([&] { EXPECT_EQ(window->page()->userAgentFor(QUrl(QStringLiteral("http://a.test/"))), desktop); });
}

TEST_F(WindowSettings, PageEncodingSetsTheOverrideAndUnknownValuesKeepIt)
{
    CWebView* window = open();
    // The rows share one window and depend on their order. 1 sets GBK and the unknown 3 keeps it;
    // 2 sets UTF-8 and the unknown 7 keeps that; 0 then removes the override, leaving it null.
    const struct {
        const char* value;
        const char* expected;
    } rows[] = {
        { "1", "GBK" },
        { "3", "GBK" },
        { "2", "UTF-8" },
        { "7", "UTF-8" },
        { "0", "" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        applyChange(window, "PageEncoding", QString::fromLatin1(row.value));
        EXPECT_EQ(window->encodingOverride(), QString::fromLatin1(row.expected));
    }
    EXPECT_TRUE(window->encodingOverride().isNull()); // none
}

TEST_F(WindowSettings, ImageQualityZeroLoadsNoImage)
{
    testsupport::TempDir pages;
    {
        // The inner block closes both files at its end, so their contents are written out before
        // the server is asked for them.
        QFile image(QString::fromStdString(pages.file("dot.png")));
        ASSERT_TRUE(image.open(QIODevice::WriteOnly));
        QImage dot(4, 4, QImage::Format_ARGB32);
        dot.fill(Qt::red);
        dot.save(&image, "PNG");
        QFile html(QString::fromStdString(pages.file("page.html")));
        ASSERT_TRUE(html.open(QIODevice::WriteOnly));
        html.write("<html><body><img src='dot.png'></body></html>");
    }
    testsupport::HttpPeer server;
    ASSERT_TRUE(server.start(pages.file("log.json"), pages.path())) << server.error();
    // Counts over the server's whole log, which keeps growing across both passes. The test
    // therefore compares the number before and after a load.
    auto imageRequests = [&] {
        int n = 0;
        for (const std::string& line : server.requests())
            n += line.find("/dot.png") != std::string::npos;
        return n;
    };
    const QUrl address(QString::fromStdString(server.url("/page.html")));
    for (const char* quality : { "0", "1" }) {
        SCOPED_TRACE(quality);
        CWebView* window = open();
        applyChange(window, "ImageQuality", QString::fromLatin1(quality));
        const int before = imageRequests();
        bool finished = false;
        onEngine([&] {
            // The lambda holds a reference to a local of this pass, so the window has to be closed
            // before the pass ends, as it is below.
            QObject::connect(window->page(), &QWebPage::loadFinished, [&](bool) { finished = true; });
            window->page()->mainFrame()->load(address);
            // This task occupies the engine while it waits, so it must keep serving engine work
            // itself or the load could not finish.
            serveEngineUntil([&] { return finished; });
        });
        ASSERT_TRUE(finished);
        // Quality 0 must cause no request for the image and quality 1 exactly one; the character
        // minus '0' gives the number compared next.
        EXPECT_EQ(imageRequests() - before, quality[0] == '0' ? 0 : 1);
        EXPECT_EQ(window->hookSettings().imageQuality, quality[0] - '0');
        close(window);
    }
}
