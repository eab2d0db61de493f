#include "tests/port/PortTestSupport.h"

#include "port/window/PictureImageOwnerVq.h"
#include "webview/picture/WebViewPictureFactory.h"
#include "port/window/SkinImageCommands.h"
#include "webview/picture/PageWaitingAnimer.h"
#include "webview/picture/WebViewPictureImage.h"

#include <gtest/gtest.h>

using namespace porttest;

namespace {

class WindowPicture : public PortTest {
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

private:
    IWebViewImageFactory* m_previous = nullptr;
};

} // namespace

// The engine window with the shell's own picture image: invalidations of one
// engine turn reach the tab as one repaint region, only while it is active.
TEST_F(WindowPicture, InvalidationsOfOneTurnReachTheTabAsOneRegion)
{
    CWebView* window = open();
    ASSERT_NE(dynamic_cast<WebViewPictureImage*>(window->pictureImage()), nullptr);
    send(window, 82, 1);
    settle();
    wrapper.clear();
    onEngine([&] {
        for (int i = 0; i < 10; ++i)
            window->pictureImage()->invalidate(QRect(10 * i, 0, 10, 10), WebViewImage::Flush::NextTurn);
    });
    ASSERT_TRUE(pumpMainUntil([&] { return wrapper.count(wcmd::RepaintRegion) == 1; }));
    settle();
    EXPECT_EQ(wrapper.count(wcmd::RepaintRegion), 1);

    // Inactive: the region waits.
    send(window, 82, 0);
    settle();
    wrapper.clear();
    onEngine([&] { window->pictureImage()->invalidate(QRect(0, 0, 10, 10), WebViewImage::Flush::Now); });
    settle();
    EXPECT_EQ(wrapper.count(wcmd::RepaintRegion), 0);
}

// Engine command 3 lets the picture image's graphics context go.
TEST_F(WindowPicture, ThePictureCommandReleasesTheGraphicsContext)
{
    CWebView* window = open();
    auto* image = dynamic_cast<WebViewPictureImage*>(window->pictureImage());
    ASSERT_NE(image, nullptr);
    bool made = false;
    onEngine([&] { made = image->ensureContext(); });
    if (!made)
        GTEST_SKIP() << "no one-pixel context in this process";
    send(window, 3, 0);
    settle();
    bool kept = true;
    onEngine([&] { kept = image->hasContext(); });
    EXPECT_FALSE(kept);
}

// Command 98 sets the waiting animation's font for every window, with or
// without one open; a record without a font clears it.
TEST_F(WindowPicture, TheWaitingValuesCommandSetsTheAnimationsFont)
{
    for (bool withFont : { true, false }) {
        SCOPED_TRACE(withFont);
        auto* values = new WaitingAnimationValues;
        values->text = QStringLiteral("Loading");
        values->colour = 0x808080;
        if (withFont)
            values->font = QFont(QStringLiteral("Sans"), 12);
        EXPECT_TRUE(EngineCommandQueue::instance().sendSync(command(nullptr, 98, values)));
        bool hasFont = !withFont;
        onEngine([&] { hasFont = PageWaitingAnimer::hasWaitingFont(); });
        EXPECT_EQ(hasFont, withFont);
    }
}
