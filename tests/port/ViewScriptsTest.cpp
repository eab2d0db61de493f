#include "tests/port/ViewTestSupport.h"

#include "foundation/thread/CoreThreadContext.h"
#include "port/view/TimerDeferral.h"

#include <QWebFrame>
#include <QWebSettings>
#include <gtest/gtest.h>

using namespace viewtest;

namespace {

class ViewScripts : public ViewTest {
protected:
    // Moves the test clock on the engine thread and serves what became due.
    static void advance(double seconds)
    {
        onEngine([&] {
            platform::Clock::advance(seconds);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        });
    }
};

TEST_F(ViewScripts, VendorInTheMainFrameAndItsFrames)
{
    CWebView* window = openLaidOut();
    const QString frame = "data:text/html,<script>window.seen = navigator.vendor;</script>";
    ASSERT_TRUE(load(window, "<script>window.seen = navigator.vendor;</script><iframe src='" + frame + "'></iframe>"));
    EXPECT_EQ(eval(window, "window.seen").toString(), "MARLO");
    QString inFrame;
    onEngine([&] { inFrame = window->page()->mainFrame()->childFrames().value(0)->evaluateJavaScript("window.seen").toString(); });
    EXPECT_EQ(inFrame, "MARLO");
}

TEST_F(ViewScripts, PostVqMessageBecomesTheStatusText)
{
    CWebView* window = openLaidOut();
    ASSERT_TRUE(load(window, "<p>x</p>"));
    struct Case {
        const char* message;
        int posts;
        intptr_t value;
    };
    const Case cases[] = {
        { "1", 0, 0 },
        { "2", 0, 0 },
        { "mobile_history", 1, 1 },
        { "anything else", 1, 0 },
    };
    for (const Case& c : cases) {
        shell.clear();
        eval(window, QString("postVqMessage('%1')").arg(c.message));
        settle();
        EXPECT_EQ(shell.count(wcmd::StatusText), c.posts) << c.message;
        for (const Received& r : shell.received()) {
            if (r.id == wcmd::StatusText)
                EXPECT_EQ(r.value, c.value) << c.message;
        }
    }
}

TEST_F(ViewScripts, ScriptScrollingFollowsTheShellsPosition)
{
    CWebView* window = openLaidOut();
    ASSERT_TRUE(load(window, "<body style='margin:0'><div style='height:3000px'></div>"
                             "<script>window.scrolls = 0; window.addEventListener('scroll', function () { scrolls++; });</script></body>"));
    shell.clearAll();
    eval(window, "window.scrollTo(0, 1500)");
    settle();
    ASSERT_EQ(shell.scrolled().size(), 1u);
    EXPECT_EQ(shell.scrolled()[0], QPoint(0, 1500));
    EXPECT_EQ(eval(window, "[window.scrollY, window.pageYOffset, document.body.scrollTop]").toList(),
        QVariantList({ 1500, 1500, 1500 }));
    // The engine itself has not moved.
    QPoint engine;
    onEngine([&] { engine = window->page()->mainFrame()->scrollPosition(); });
    EXPECT_EQ(engine, QPoint(0, 0));

    // The shell scrolls: scripts read it and hear a scroll event.
    eval(window, "window.scrolls = 0");
    onEngine([&] { window->view().setScrollPosition(QPoint(0, 800)); });
    EXPECT_EQ(eval(window, "window.scrollY").toInt(), 800);
    EXPECT_EQ(eval(window, "window.scrolls").toInt(), 1);
    // Clamped to the contents: 3000 - 1024.
    onEngine([&] { window->view().setScrollPosition(QPoint(0, 99999)); });
    EXPECT_EQ(eval(window, "window.scrollY").toInt(), 1976);

    shell.clearAll();
    eval(window, "window.scrollBy(0, -100); document.documentElement.scrollTop = 10;");
    settle();
    ASSERT_EQ(shell.scrolled().size(), 2u);
    EXPECT_EQ(shell.scrolled()[0], QPoint(0, 1876));
    EXPECT_EQ(shell.scrolled()[1], QPoint(0, 10));
    EXPECT_EQ(eval(window, "[window.innerWidth, window.innerHeight]").toList(), QVariantList({ 768, 1024 }));
}

// A new document opens at its top, wherever the last one stood: its own
// scripts read that from the start, and the shell hears it with its size.
TEST_F(ViewScripts, ANewDocumentStartsAtItsTop)
{
    CWebView* window = openLaidOut();
    ASSERT_TRUE(load(window, "<body style='margin:0'><div style='height:5000px'></div></body>", QUrl("http://first.test/")));
    onEngine([&] { window->view().setScrollPosition(QPoint(0, 2000)); });
    ASSERT_EQ(eval(window, "window.scrollY").toInt(), 2000);
    ASSERT_TRUE(load(window, "<head><script>window.early = scrollX + ',' + scrollY;</script></head>"
                             "<body style='margin:0'><div style='height:5000px'></div></body>", QUrl("http://second.test/")));
    EXPECT_EQ(eval(window, "window.early").toString().toStdString(), "0,0");
    EXPECT_EQ(eval(window, "window.scrollY").toInt(), 0);
    WindowView::ContentsSizeAndOffset size;
    onEngine([&] { size = window->view().contentsSizeAndOffset(); });
    EXPECT_EQ(size.scrollY, 0);
}

TEST_F(ViewScripts, BeforeTheShellsViewThePageReadsItsOwnViewport)
{
    CWebView* window = open(&shell);
    ASSERT_TRUE(load(window, "<p>x</p>"));
    EXPECT_GT(eval(window, "window.innerWidth").toInt(), 0);
    EXPECT_GT(eval(window, "window.innerHeight").toInt(), 0);
}

TEST_F(ViewScripts, AnInPageAnchorMovesTheShell)
{
    CWebView* window = openLaidOut();
    ASSERT_TRUE(load(window, "<body style='margin:0'><div style='height:2000px'></div><a id=there>t</a>"
                             "<div style='height:2000px'></div></body>"));
    shell.clearAll();
    eval(window, "location.hash = '#there'");
    ASSERT_TRUE(pumpMainUntil([&] { return !shell.scrolled().empty(); }));
    EXPECT_EQ(shell.scrolled().back().y(), 2000);
}

// A document loaded at an address naming an anchor is shown there, with
// scripts on or off: the element of that id, else of that name.
TEST_F(ViewScripts, ADocumentOpensAtTheAnchorItsAddressNames)
{
    struct Case {
        const char* fragment;
        bool scripts;
        int y;
    } cases[] = {
        { "there", true, 2000 },
        { "there", false, 2000 },
        { "named", false, 3000 },
        { "a%22b%5Cc%0Ad", false, 4000 }, // a"b\c and a line break
        { "missing", false, 0 },
    };
    CWebView* window = openLaidOut();
    // Each its own document: the same address with another anchor is a move inside it.
    int page = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fragment);
        onEngine([&] { window->page()->settings()->setAttribute(QWebSettings::JavascriptEnabled, c.scripts); });
        ASSERT_TRUE(load(window, QStringLiteral("<body style='margin:0'><div style='height:2000px'></div><div id=there>t</div>"
                                                "<div style='position:absolute;top:3000px'><a name=named style='display:block'>n</a></div>"
                                                "<div style='position:absolute;top:4000px' id='a&quot;b\\c&#10;d'>q</div>"
                                                "<div style='height:6000px'></div></body>"),
                         QUrl(QStringLiteral("http://%1.test/#").arg(++page) + QLatin1String(c.fragment))));
        settle();
        int y = -1;
        onEngine([&] { y = window->pictureOwner().scrollPosition().y(); });
        EXPECT_EQ(y, c.y);
        onEngine([&] { window->view().setScrollPosition(QPoint(0, 0)); });
    }
}

TEST_F(ViewScripts, InactiveTabsPostponeTheirTimers)
{
    platform::Clock::useTestClock();
    CWebView* window = openLaidOut();
    send(window, 82, 0);
    ASSERT_TRUE(load(window, "<script>window.runs = 0; setInterval(function () { runs++; }, 1000);"
                             "setTimeout(function () { window.once = true; }, 500);</script>"));
    auto runs = [&] { return eval(window, "window.runs").toInt(); };
    TimerDeferral* timers = window->viewState().timers;

    advance(1.0);
    EXPECT_EQ(runs(), 0);
    // The first firing is postponed: 10 s later, then every 11 s.
    EXPECT_NEAR(timers->timerState(1).nextFire, 10.0, 1e-6);
    EXPECT_NEAR(timers->timerState(1).repeat, 11.0, 1e-6);
    advance(9.9);
    EXPECT_EQ(runs(), 0);
    EXPECT_FALSE(eval(window, "window.once === true").toBool());
    advance(0.1);
    EXPECT_EQ(runs(), 1);
    // The one-shot ran 10 s after it came due, though the window is still inactive.
    EXPECT_TRUE(eval(window, "window.once === true").toBool());

    // Active again: half a second later the interval is restarted at once with its own 1 s.
    send(window, 82, 1);
    advance(0.4);
    EXPECT_EQ(runs(), 1);
    advance(0.1);
    EXPECT_EQ(runs(), 2);
    EXPECT_NEAR(timers->timerState(1).repeat, 1.0, 1e-6);
    advance(1.0);
    EXPECT_EQ(runs(), 3);
    // Cleared timers stop.
    eval(window, "clearInterval(1)");
    advance(5.0);
    EXPECT_EQ(runs(), 3);
}

// A timer that comes due while the shell paints runs nothing: it tries again
// on every pass, keeping its own interval, and runs once painting has ended.
TEST_F(ViewScripts, TimersThatComeDueWhileTheShellPaintsWaitForIt)
{
    platform::Clock::useTestClock();
    CWebView* window = openLaidOut();
    ASSERT_TRUE(load(window, "<script>window.runs = 0; window.once = 0; window.go = function () {"
                             " setInterval(function () { runs++; }, 100); setTimeout(function () { once++; }, 0); };</script>"));
    auto value = [&](const char* name) { return eval(window, QString("window.") + name).toInt(); };
    TimerDeferral* timers = window->viewState().timers;
    CoreThreadContext& context = CoreThreadContext::instance();

    context.setFlags(CoreThreadContext::PaintingFlag);
    eval(window, "go()");
    // Both come due on the engine's own clock; the port holds them from then on.
    bool held = false;
    onEngine([&] { held = serveEngineUntil([&] { return timers->timerState(1).active && timers->timerState(2).active; }, 5000); });
    ASSERT_TRUE(held);
    for (int pass = 0; pass < 3; ++pass)
        advance(0.5);
    EXPECT_EQ(value("runs"), 0);
    EXPECT_EQ(value("once"), 0);
    EXPECT_NEAR(timers->timerState(1).repeat, 0.1, 1e-6);
    EXPECT_TRUE(timers->timerState(2).active);

    context.clearFlags(CoreThreadContext::PaintingFlag);
    advance(0.001);
    EXPECT_EQ(value("runs"), 1);
    EXPECT_EQ(value("once"), 1);
    advance(0.1);
    EXPECT_EQ(value("runs"), 2);
    EXPECT_FALSE(timers->timerState(2).active);
}

// A frame's timers wait with the window's: the first firing 10 s late, and
// the frame's own timers run again once the window is active.
TEST_F(ViewScripts, InactiveTabsPostponeTheTimersOfTheirFrames)
{
    platform::Clock::useTestClock();
    CWebView* window = openLaidOut();
    send(window, 82, 0);
    const QString frame = "data:text/html,<script>window.runs = 0; setInterval(function () { runs++; }, 1000);</script>";
    ASSERT_TRUE(load(window, "<iframe src='" + frame + "'></iframe>"));
    auto runs = [&] {
        int n = -1;
        onEngine([&] {
            if (QWebFrame* child = window->page()->mainFrame()->childFrames().value(0))
                n = child->evaluateJavaScript("window.runs").toInt();
        });
        return n;
    };
    advance(1.0);
    EXPECT_EQ(runs(), 0);
    advance(9.9);
    EXPECT_EQ(runs(), 0);
    advance(0.1);
    EXPECT_EQ(runs(), 1);
    send(window, 82, 1);
    advance(0.5);
    EXPECT_EQ(runs(), 2);
    advance(1.0);
    EXPECT_EQ(runs(), 3);
}

} // namespace
