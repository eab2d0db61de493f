#include "tests/port/ViewTestSupport.h"

#include "webview/picture/WebViewPictureFactory.h"

#include <gtest/gtest.h>

#include <string>

using namespace viewtest;

namespace {

// The engine window with the shell's picture image: a script change far
// below the first screen reaches the tab as window command 2.
class WindowRepaint : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        m_previous = WebViewImageFactory::factory();
        WebViewPictureFactory::registerWithPort();
    }
    void TearDown() override
    {
        PortTest::TearDown();
        WebViewImageFactory::setFactory(m_previous);
    }
    RecordingWrapper shell;

private:
    IWebViewImageFactory* m_previous = nullptr;
};

TEST_F(WindowRepaint, AChangeBelowTheScreenIsInTheRepaintRegion)
{
    CWebView* window = open(&shell);
    send(window, 82, 1);
    ASSERT_TRUE(load(window, "<body style='margin:0'><div style='height:2500px'></div>"
                             "<div id=late style='height:100px;background:#0f0'></div>"
                             "<div style='height:400px'></div></body>"));
    onEngine([&] {
        window->view().setViewRect(QRect(0, 0, 768, 1024));
        window->view().setFrameAndZoom(QRect(0, 0, 980, 1024), 1.0f);
    });
    settle();
    shell.clearAll();
    onEngine([&] { window->page()->mainFrame()->evaluateJavaScript("document.getElementById('late').style.background = '#0ff';"); });
    const QRect late(0, 2500, 980, 100);
    EXPECT_TRUE(pumpMainUntil([&] { return shell.repaintedRegion().contains(late); }))
        << shell.repaintedRegion().boundingRect().y();
}

// The window's fit with the shell's picture image, on the test clock.
using PictureFit = WindowRepaint;

// 3000 px of page: blocks whose edges the fit's anchor can land between.
const QString kLongPage = QStringLiteral(
    "<html><body style='margin:0;background:#0000ff'>"
    "<div style='height:2100px;background:#ff0000'></div>"
    "<div style='height:900px'></div></body></html>");

// A first page whose load ends before its fit: the shell already shows it at
// the fit scale, scrolled to an anchor, so the fit changes neither the scale
// nor where the page stands, wherever the anchor is.
TEST_F(PictureFit, AFitAtTheScaleTheShellAlreadyShowsKeepsThePageWhereItIs)
{
    const float fit = 768.0f / 900.0f; // a desktop page lays out 900 wide
    const QPoint anchors[] = { QPoint(0, 0), QPoint(0, 1000), QPoint(0, 1700) };
    for (const QPoint& anchor : anchors) {
        SCOPED_TRACE(anchor.y());
        platform::Clock::useTestClock();
        CWebView* window = open(&shell);
        send(window, 82, 1);
        onEngine([&] { window->view().setViewRect(QRect(0, 0, 768, 1024)); });
        ASSERT_TRUE(load(window, kLongPage));
        onEngine([&] {
            window->view().setFrameAndZoom(QRect(0, 0, 900, 1200), fit);
            window->view().setScrollPosition(anchor);
        });
        settle();
        onEngine([] { platform::Clock::advance(0.51); QCoreApplication::processEvents(); });
        onEngine([] { QCoreApplication::processEvents(); });
        ASSERT_TRUE(window->frameView()->fitDone());
        QPoint scroll;
        float scale = 0;
        onEngine([&] {
            scroll = window->pictureOwner().scrollPosition();
            scale = window->pictureImage()->scale();
        });
        EXPECT_NEAR(scale, fit, 1e-4);
        // Across, the fit lines the touched block's left edge up as any zoom does.
        EXPECT_EQ(scroll.y(), anchor.y());
        close(window);
    }
}

// A first page whose fit comes before the shell has shown it fitted (the
// shell is slow to start): the fit centres what the page showed at scale 1,
// which at the fit scale reaches beyond the contents. The page stands where
// a view can stand, and its scripts read that.
TEST_F(PictureFit, AFitBeforeTheShellsZoomLeavesThePageWithinItsContents)
{
    // The page area under the bars; the page lays out 900 wide, fitted at
    // 768 / 900, so 900 × 1084 of it shows.
    const QSize view(768, 925);
    struct Case {
        const char* name;
        int shownAt; // y at scale 1
        QPoint fitted;
    } cases[] = {
        { "at the top", 0, QPoint(0, 0) },
        { "at the end", 3000 - 925, QPoint(0, 3000 - 1084) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Clock::useTestClock();
        CWebView* window = open(&shell);
        send(window, 82, 1);
        onEngine([&] { window->view().setViewRect(QRect(QPoint(0, 0), view)); });
        ASSERT_TRUE(load(window, kLongPage));
        onEngine([&] { window->view().setScrollPosition(QPoint(0, c.shownAt)); });
        settle();
        onEngine([] { platform::Clock::advance(0.51); QCoreApplication::processEvents(); });
        onEngine([] { QCoreApplication::processEvents(); });
        ASSERT_TRUE(window->frameView()->fitDone());
        std::string scroll, seen;
        onEngine([&] {
            ASSERT_NEAR(window->pictureImage()->scale(), 768.0f / 900.0f, 1e-4);
            const QPoint at = window->pictureOwner().scrollPosition();
            scroll = std::to_string(at.x()) + "," + std::to_string(at.y());
            seen = window->page()->mainFrame()->evaluateJavaScript(QStringLiteral("scrollX + ',' + scrollY")).toString().toStdString();
        });
        const std::string fitted = std::to_string(c.fitted.x()) + "," + std::to_string(c.fitted.y());
        EXPECT_EQ(scroll, fitted);
        EXPECT_EQ(seen, fitted) << "what the page's scripts read";
        close(window);
    }
}

} // namespace
