/*
 * Loads pages and checks what the rendering scripts and hooks do to their documents: marking click
 * targets and making them focusable, turning fixed elements into absolute ones, adjusting text
 * colours at night and adding frames for ad comments. RenderingScripts::install has to run before
 * a page is built, which ScriptedPage::make takes care of. Passes over a changed document come
 * some time after the change, so the tests keep serving events until the result shows or a time
 * limit ends the wait. AdMarkers' builder and limit are shared state, set before a page loads and
 * put back afterwards.
 */
#include "hooks/elements/AdMarkers.h"
#include "hooks/rendering/PageRenderingHooks.h"
#include "hooks/rendering/RenderingScripts.h"
#include "port/util/ClickFocus.h"
#include "foundation/files/AppFolders.h"
#include "tests/engine/network/PageRun.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"

#include <QMouseEvent>
#include <QWebElement>
#include <QWebSettings>
#include <gtest/gtest.h>

namespace {

using namespace enginetest;

// Pages come from the loopback peer, as a user meets them.
class RenderingScriptsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setDataRoot(QString::fromStdString(m_root.path()));
        ASSERT_TRUE(m_peer.start(m_pages.file("log.json"), m_pages.path())) << m_peer.error();
    }
    void TearDown() override { setDataRoot(QString()); }
    // Writes the markup into the directory the peer serves and returns its address. Using a name
    // again overwrites the file, so a page made in a loop must be loaded before the next one is
    // written.
    QUrl page(const char* name, const QString& html)
    {
        writeFile(QString::fromStdString(m_pages.file(name)), html.toUtf8());
        return QUrl(QString::fromStdString(m_peer.url(std::string("/") + name)));
    }
    // Two directories: this one is the application's data root, the other holds the pages and the
    // peer's log, so the files the peer serves stay apart from the application's own.
    testsupport::TempDir m_root;
    testsupport::TempDir m_pages;
    testsupport::HttpPeer m_peer;
};

struct ScriptedPage : PageRun {
    // make() runs as the base class's argument, so the scripts are installed before the page
    // exists; doing it in this constructor's body would be too late. The settings follow once the
    // page is there.
    ScriptedPage()
        : PageRun(make())
    {
        PageRenderingHooks::of(*page).setSettings({ 1, false });
    }
    static std::unique_ptr<WebPageVq> make()
    {
        RenderingScripts::install(); // before the page: its script is built then
        return std::make_unique<WebPageVq>();
    }
    QWebElement element(const char* selector) const { return page->mainFrame()->findFirstElement(QLatin1String(selector)); }
};

TEST_F(RenderingScriptsTest, ListenersAddedFromScriptsMarkTheirElements)
{
    transtest::onEngineThread([&] {
        ScriptedPage run;
        ASSERT_TRUE(run.load(page("marks.html", "<div id=added>a</div><div id=property>b</div><div id=key>c</div><div id=opted vq-nofocusable=true>d</div>"
                                "<script>"
                                "document.getElementById('added').addEventListener('click', function () {});"
                                "document.getElementById('property').onmousedown = function () {};"
                                "document.getElementById('key').addEventListener('keydown', function () {});"
                                "document.getElementById('opted').addEventListener('click', function () {});"
                                "</script>")));
        // A click listener and an onmousedown property both count, while a key listener does not.
        // The vq-nofocusable attribute outweighs a click listener. Nothing is waited for: the
        // marks must be there when the load ends.
        EXPECT_TRUE(isClickFocusable(run.element("#added")));
        EXPECT_TRUE(isClickFocusable(run.element("#property")));
        EXPECT_FALSE(isClickFocusable(run.element("#key")));
        EXPECT_FALSE(isClickFocusable(run.element("#opted")));
    });
}

// A press and release of the mouse at the element's centre, as a tap ends.
void clickAt(QWebPage& page, const QWebElement& element)
{
    // geometry() is relative to the document and the event to the viewport, so this holds only for
    // an element that is in view on an unscrolled page.
    const QPoint centre = element.geometry().center();
    for (QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
        // The last button argument is the state after the event: left is down after the press and
        // nothing is down after the release.
        QMouseEvent event(type, centre, Qt::LeftButton, type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        page.event(&event);
    }
}

TEST_F(RenderingScriptsTest, ClickTargetsTakeTheFocusWithScriptsOnAndOff)
{
    transtest::onEngineThread([&] {
        for (const bool scripts : { true, false }) {
            ScriptedPage run;
            // Set before the load, since it decides whether the page's own script runs and adds
            // its listener.
            run.page->settings()->setAttribute(QWebSettings::JavascriptEnabled, scripts);
            // Tall enough to show all the small elements without scrolling, as clickAt needs.
            run.page->setViewportSize(QSize(400, 400));
            ASSERT_TRUE(run.load(page("focus.html",
                "<style>div{height:20px}</style>"
                "<div id=handler onclick='1'>a</div>"
                "<div id=out onclick='1' vq-nofocusable=true>b</div>"
                "<div id=own onclick='1' tabindex=-1>c</div>"
                "<button id=button onclick='1'>d</button>"
                "<div id=plain>e</div>"
                "<div id=listener>f</div>"
                "<script>document.getElementById('listener').addEventListener('click', function () {});</script>")));
            struct Case {
                const char* id;
                const char* tabIndex; // after the pass
                bool focused;         // after a click
            };
            // An empty tabIndex stands for a missing attribute, which attribute() returns as an
            // empty string. The pass gives "0" to a click target, but keeps a tabindex the page
            // set itself (#own) and adds none to a button, which can take the focus anyway.
            // #listener depends on scripts: without them its listener is never added, while the
            // onclick attribute of #handler is still found.
            const Case cases[] = {
                { "#handler", "0", true },
                { "#out", "", false },
                { "#own", "-1", true },
                { "#button", "", true },
                { "#plain", "", false },
                { "#listener", scripts ? "0" : "", scripts },
            };
            for (const Case& c : cases) {
                const QWebElement element = run.element(c.id);
                EXPECT_EQ(element.attribute("tabindex"), c.tabIndex) << c.id << " scripts " << scripts;
                run.element("#plain").setFocus(); // a plain div cannot take it: nothing is focused
                clickAt(*run.page, element);
                transtest::serveTurns();
                EXPECT_EQ(run.element(c.id).hasFocus(), c.focused) << c.id << " scripts " << scripts;
            }
            if (!scripts)
                continue;
            // A listener added after load, and an opt-out set later, are followed.
            run.page->mainFrame()->evaluateJavaScript("document.getElementById('plain').onmousedown = function () {};"
                                                      "document.getElementById('handler').setAttribute('vq-nofocusable', 'true');");
            // Both changes were made by one script, so once #plain has its tabindex the same pass
            // is expected to have taken back the one it gave #handler.
            EXPECT_TRUE(transtest::serveUntil([&] { return run.element("#plain").attribute("tabindex") == "0"; }));
            EXPECT_FALSE(run.element("#handler").hasAttribute("tabindex"));
            EXPECT_FALSE(run.element("#out").hasAttribute("tabindex"));
        }
    });
}

TEST_F(RenderingScriptsTest, PageChangesAfterLoadBringAPass)
{
    transtest::onEngineThread([&] {
        ScriptedPage run;
        ASSERT_TRUE(run.load(page("changes.html", "<div id=bar>bar</div>")));
        // The page's own timer changes it (mutations reach observers when the
        // page's script ends).
        run.page->mainFrame()->evaluateJavaScript(
            "setTimeout(function () { document.getElementById('bar').setAttribute('style', 'position:fixed;z-index:10'); }, 0)");
        auto position = [&] { return run.element("#bar").styleProperty("position", QWebElement::ComputedStyle); };
        // Waits only for the timer's change to arrive, not for the pass that answers it.
        ASSERT_TRUE(transtest::serveUntil([&] { return !run.element("#bar").attribute("style").isEmpty(); }, 5000));
        // Still fixed at this point, which shows that the later value comes from a separate pass
        // and not from the change itself.
        EXPECT_EQ(position(), "fixed");
        // The report comes once the page has been quiet for the throttle.
        EXPECT_TRUE(transtest::serveUntil([&] { return position() == "absolute"; }, 5000));
    });
}

// A settings change reaching a page no tab has used yet makes no script
// environment there (it stays, several hundred KiB a page); a document set
// without an address is no such page and is still watched for changes.
TEST_F(RenderingScriptsTest, OnlyAnUntouchedEmptyPageIsLeftWithoutScripts)
{
    transtest::onEngineThread([&] {
        // Made without the ScriptedPage constructor, which would apply settings before the counter
        // below is connected.
        std::unique_ptr<WebPageVq> unused = ScriptedPage::make();
        int environments = 0;
        // The signal is sent when a frame's script environment is set up, so counting it shows
        // whether a settings change caused one to be made.
        QObject::connect(unused->mainFrame(), &QWebFrame::javaScriptWindowObjectCleared, [&] { ++environments; });
        // Two calls with different values, so that the second is a real change too and not a
        // repeat of the first.
        PageRenderingHooks::of(*unused).setSettings({ 1, false });
        PageRenderingHooks::of(*unused).setSettings({ 0, true });
        EXPECT_EQ(environments, 0);

        ScriptedPage set;
        // The address is empty, as on the unused page, but there is content. The element becoming
        // absolute shows that this document is still watched.
        ASSERT_TRUE(set.setHtml(QStringLiteral("<div id=bar>bar</div>"), QUrl()));
        set.page->mainFrame()->evaluateJavaScript(
            "setTimeout(function () { document.getElementById('bar').setAttribute('style', 'position:fixed;z-index:10'); }, 0)");
        EXPECT_TRUE(transtest::serveUntil(
            [&] { return set.element("#bar").styleProperty("position", QWebElement::ComputedStyle) == "absolute"; }, 5000));
    });
}

TEST_F(RenderingScriptsTest, ChangesBetweenTheFirstLayoutAndLoadEndBringAPass)
{
    transtest::onEngineThread([&] {
        ScriptedPage run;
        PageRenderingHooks::of(*run.page).setSettings({ 1, true });
        // The slow picture holds load end back past the first layout; the
        // load handler then changes a class only, adding no element.
        const QString slow = QString::fromStdString(m_peer.url("/slow?pieces=2&delay=0.5"));
        ASSERT_TRUE(run.load(page("onload.html",
            QStringLiteral("<style>#t{color:#999}.ready #t{color:#000}</style><div id=t>t</div><img src='%1'>"
                           "<script>window.onload = function () { document.body.className = 'ready'; };</script>")
                .arg(slow))));
        // Confirms that the handler has run: before it the text is #999, and the colour check
        // below would be about the wrong style.
        ASSERT_EQ(run.page->mainFrame()->evaluateJavaScript("document.body.className").toString(), "ready");
        // Black at night, not the first layout's grey.
        EXPECT_EQ(run.element("#t").styleProperty("color", QWebElement::ComputedStyle), "rgb(57, 65, 75)");
    });
}

// The base must be set before a page loads and must end in a slash. With "/" as the peer's path,
// version 1 and ad 1 lead to /status?code=200&v=1&ad=1.
struct Builder : AdMarkers::IRequestBuilder {
    QString base;
    QString buildAdRequestUrl(const QString& version, const QString& adId) const override
    {
        return base + QStringLiteral("status?code=200&v=%1&ad=%2").arg(version, adId);
    }
};

TEST_F(RenderingScriptsTest, AdCommentsBecomeFramesUpToTheLimit)
{
    transtest::onEngineThread([&] {
        Builder builder;
        builder.base = QString::fromStdString(m_peer.url("/"));
        AdMarkers::setRequestBuilder(&builder);
        struct Case {
            int limit;
            const char* comment;
            int frames;
        };
        // Each page holds three comments. A limit of 2 turns two of them into frames, a comment
        // without its "]" gives none, and neither does a limit of 0.
        const Case cases[] = {
            { 2, "VQAD[v=1;ad=%1]", 2 },
            { 2, "VQAD[v=1;ad=%1", 0 },
            { 0, "VQAD[v=1;ad=%1]", 0 },
        };
        for (const bool scripts : { true, false })
        for (const Case& c : cases) {
            // Set before the page is loaded, because the comments are turned into frames during
            // the load.
            AdMarkers::setFrameLimit(c.limit);
            ScriptedPage run;
            run.page->settings()->setAttribute(QWebSettings::JavascriptEnabled, scripts);
            QString html = "<body>";
            // The number goes into the comment text first and the result into the markup, so i = 1
            // with the first case gives <p>1</p><!--VQAD[v=1;ad=1]-->.
            for (int i = 1; i <= 3; ++i)
                html += QStringLiteral("<p>%1</p><!--%2-->").arg(i).arg(QString::fromLatin1(c.comment).arg(i));
            ASSERT_TRUE(run.load(page("ads.html", html + "</body>")));
            // Gives work still queued after the load a chance to run, so that a late extra frame
            // would be counted.
            transtest::serveTurns();
            QWebFrame* main = run.page->mainFrame();
            EXPECT_EQ(main->findAllElements("iframe").count(), c.frames) << c.comment << " limit " << c.limit << " scripts " << scripts;
            if (c.frames == 2) {
                const QWebElement first = main->findFirstElement("iframe");
                EXPECT_EQ(first.attribute("style"), "border:none");
                EXPECT_EQ(first.attribute("src"), builder.base + "status?code=200&v=1&ad=1");
                // Before its comment, in the paragraph's place after it.
                EXPECT_EQ(first.previousSibling().toPlainText(), "1");
                // QWebElement steps over nodes that are not elements, so the next sibling is the
                // second paragraph although the comment stands between them. The comment itself is
                // checked by script further down.
                EXPECT_EQ(first.nextSibling().toPlainText(), "2");
                // The load-end walk converts nothing twice.
                EXPECT_EQ(main->findAllElements("iframe[src$='ad=1']").count(), 1);
                // The remaining checks run script in the page and would have no effect with
                // scripts off.
                if (!scripts)
                    continue;
                // The comment stays in the document right behind its frame; it is not replaced by
                // it.
                EXPECT_EQ(main->evaluateJavaScript("document.querySelector('iframe').nextSibling.data").toString(), "VQAD[v=1;ad=1]");
                // A fourth comment attached later gets none.
                main->evaluateJavaScript("setTimeout(function () { document.body.appendChild(document.createComment('VQAD[v=1;ad=4]')); window.added = 1; }, 0)");
                // The flag is set after the comment is appended, so once it reads 1 the comment is
                // in the document.
                ASSERT_TRUE(transtest::serveUntil([&] { return main->evaluateJavaScript("window.added").toInt() == 1; }));
                transtest::serveTurns();
                EXPECT_EQ(main->findAllElements("iframe").count(), 2);
            }
        }
        // Puts the shared limit and builder back; the builder is local, so its pointer must not
        // stay behind after this scope.
        AdMarkers::setFrameLimit(0);
        AdMarkers::setRequestBuilder(nullptr);
    });
}

} // namespace
