/*
 * Opens the page switcher through the real gesture instead of making it directly: two fingers held
 * on the page lead to a call of the installed maker, and a tap outside the panel removes the
 * result. The maker's count shows that one long press makes one switcher.
 */
#include "tests/browser/root/BarsTestSupport.h"

#include "browser/switcher/ThumbnailView.h"
#include "platform/ui/InputDriver.h"

namespace {

// The switcher as the root controller opens and removes it.
class SwitcherOpening : public bartest::BarsTest {
protected:
    void TearDown() override
    {
        // The driver was made on the window, so it goes before the base tear-down.
        driver.reset();
        bartest::BarsTest::TearDown();
    }
    std::unique_ptr<ui::InputDriver> driver;
};

TEST_F(SwitcherOpening, ATwoFingerPressOpensOneAndATapBesideClosesIt)
{
    launch();
    int made = 0;
    RootController::switcherMaker() = [&] {
        ++made;
        return platform::RefPtr<SwitcherView>(platform::makeRef<ThumbnailView>());
    };
    pages().addNewPageWithUrl(QStringLiteral("http://two.test/"), -1, false, 0);
    driver = std::make_unique<ui::InputDriver>(*window);
    ui::View* pageView = pages().currentPage()->webView();
    const ui::Point centre = pageView->convertPointToView(pageView->bounds().center(), nullptr);
    auto& feed = driver->feed();
    feed.downMany({ { 0, centre - ui::Point(20, 0) }, { 1, centre + ui::Point(20, 0) } });
    // 12 x 0.1 = 1.2 seconds of holding, fed in steps so that the press is seen as lasting.
    for (int i = 0; i < 12; ++i) {
        driver->wait(0.1);
        feed.hold();
    }
    feed.upMany({ 0, 1 });
    // The root view's layout pass after the insertion.
    send(QStringLiteral("Rezud.sizeChanged"), QStringLiteral("Rezud"));
    driver->wait(0.4);
    EXPECT_EQ(made, 1);
    auto* switcher = dynamic_cast<ThumbnailView*>(root().thumbnail());
    ASSERT_TRUE(switcher);
    EXPECT_EQ(switcher->viewArray().size(), 2u);
    // Page 1 is active, so the offset is 1 * 256.
    EXPECT_EQ(switcher->scrollView()->contentOffset(), ui::Point(256, 0));

    driver->tap(ui::Point(400, switcher->bgView()->frame().y() - 30));
    driver->wait(0.5);
    EXPECT_FALSE(root().thumbnail());
    EXPECT_EQ(pages().currentPageIndex(), 1);
}

} // namespace
