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

} // namespace
