/*
 * Loads a page holding an iframe and checks that scripts in both documents read the application
 * frame's size as the screen size, for the full and the available area alike.
 */
#include "tests/port/PortTestSupport.h"

#include "platform/ui/Screen.h"

#include <gtest/gtest.h>

using namespace porttest;

namespace {

class ScreenGlue_ : public PortTest { };

TEST_F(ScreenGlue_, ScriptsSeeTheApplicationFrameNotTheOffscreenScreen)
{
    const ui::Rect frame = ui::Screen::mainScreen().applicationFrame();
    CWebView* window = open();
    ASSERT_TRUE(load(window, "<body><iframe srcdoc='<p>x</p>'></iframe>"
                             "<script>window.seen = [screen.width, screen.height, screen.availWidth, screen.availHeight].join(' ');</script></body>"));
    QString seen, framed;
    // Without a child frame, framed stays a null string, so the comparison below fails instead of
    // a null frame being used; the page's own reading was stored by its script while loading.
    onEngine([&] {
        seen = window->page()->mainFrame()->evaluateJavaScript("window.seen").toString();
        framed = window->page()->mainFrame()->childFrames().value(0)
            ? window->page()->mainFrame()->childFrames().value(0)->evaluateJavaScript("screen.width + ' ' + screen.height").toString()
            : QString();
    });
    const QString expected = QStringLiteral("%1 %2").arg(int(frame.width())).arg(int(frame.height()));
    EXPECT_EQ(seen, expected + QLatin1Char(' ') + expected);
    EXPECT_EQ(framed, expected);
    EXPECT_NE(seen, QStringLiteral("800 600 800 600"));
}

} // namespace
