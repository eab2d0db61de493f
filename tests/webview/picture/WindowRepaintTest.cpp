#include "tests/port/ViewTestSupport.h"

#include "webview/picture/WebViewPictureFactory.h"

#include <gtest/gtest.h>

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

} // namespace
