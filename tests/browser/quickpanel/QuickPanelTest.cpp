/*
 * Drives the quick panel through simulated taps, drags and bus messages, and checks where its
 * view, handle, backdrop and buttons end up. The panel has two layouts, with the handle at the top
 * or at the bottom, and a place stored as a fraction of the page area; both live in the user
 * defaults and are read when a panel is created, so a test that depends on them writes them first.
 * Folding and unfolding are animated and partly timed, so the tests wait on the driver before they
 * read frames or hidden flags.
 */
#include "tests/browser/PanelTestSupport.h"
#include "browser/pages/PageNotices.h"

#include "browser/quickpanel/QuickPanelViewController.h"

using namespace paneltest;

namespace {

class QuickPanel : public PanelTest {
protected:
    QuickPanel() : PanelTest({ "QuickPanel" }, { &QuickPanelViewController::registerControllerClass }) { }
    // Null while the bus holds no such controller, so it also answers whether a panel exists. Look
    // it up again after the controller was replaced, since an older pointer belongs to the removed
    // panel.
    QuickPanelView* panel()
    {
        auto* c = static_cast<QuickPanelViewController*>(bus->getController(QStringLiteral("QuickPanel")).get());
        return c ? c->quickPanelView() : nullptr;
    }
    double H() { return pageArea()->bounds().height(); }
    // Affects only a panel created afterwards. The rect holds fractions of the page area, not
    // points: with 0.1 the frame's top is expected at 0.1 * H().
    void place(double fractionY, bool handleTop)
    {
        ui::UserDefaults::standard().setObject(ui::stringFromRect(ui::Rect(0, fractionY, 0, 330.0 / 945)), QStringLiteral("QuickPanelLocation"));
        ui::UserDefaults::standard().setBool(handleTop, QStringLiteral("FoldBtnLayoutTop"));
    }
    // Half of the handle's 53 by 47 size. It is worked out anew on every call because the handle
    // moves with the panel and with the layout.
    ui::Point handleCenter() { return at(panel()->foldButton(), ui::Point(26.5, 23.5)); }
    std::vector<double> buttonYs()
    {
        std::vector<double> ys;
        for (int tag : { 1, 2, 4, 5, 6 })
            ys.push_back(panel()->button(tag)->frame().y());
        return ys;
    }
};

TEST_F(QuickPanel, UnfoldsIntoItsSlotsInBothLayouts)
{
    // Both columns step by 52. The handle keeps the same 9 point gap to its edge: at the bottom it
    // starts at 330 - 9 - 47 = 274, which is 265 below its top position. That 265 is the shift in
    // the drag and tap tests below.
    const struct {
        bool top;
        std::vector<double> ys;
        ui::Rect handle;
    } cases[] = {
        { true, { 74, 126, 178, 230, 282 }, { 11, 9, 53, 47 } },
        { false, { 18, 70, 122, 174, 226 }, { 11, 274, 53, 47 } },
    };
    launch();
    for (const auto& c : cases) {
        // A fresh panel reads its place and layout.
        if (panel())
            panel()->removeFromSuperview();
        // The controller leaves the registry at once but is released later, so the loop is drained
        // before the new place is written and the next controller is made.
        bus->delayRemoveController(QStringLiteral("QuickPanel"));
        drain();
        place(0.1, c.top);
        // A message with a target creates the missing controller, and with it the panel that reads
        // the defaults written just above.
        bus->handleMessage(CommandMessage::make(QStringLiteral("Global.launch")), QStringLiteral("QuickPanel"));
        ASSERT_TRUE(panel());
        EXPECT_EQ(panel()->frame(), ui::Rect(768 - 66, 0.1 * H(), 66, 330));
        EXPECT_EQ(panel()->foldButton()->frame(), c.handle);
        EXPECT_TRUE(panel()->button(1)->isHidden());
        driver->tap(handleCenter());
        driver->wait(0.4);
        EXPECT_FALSE(panel()->isPanelFolded());
        EXPECT_EQ(buttonYs(), c.ys) << c.top;
        EXPECT_EQ(panel()->backdrop()->frame(), ui::Rect(0, 0, 66, 330));
        EXPECT_FALSE(panel()->delimiter()->isHidden());
        // A second tap folds at once; the buttons hide when the fold ends.
        driver->tap(handleCenter());
        driver->wait(0.4);
        EXPECT_TRUE(panel()->isPanelFolded());
        EXPECT_TRUE(panel()->button(6)->isHidden());
        // Folded, the backdrop sits at the handle's end of the panel, 265 down when the handle is
        // at the bottom.
        EXPECT_EQ(panel()->backdrop()->frame().y(), c.top ? 0 : 265);
    }
}

// With the handle at the bottom, most of the panel lies above the finger and would leave the page
// area first. The layout flips instead, and the origin moves so that the handle stays where the
// finger is.
TEST_F(QuickPanel, DraggedAboveTheTopTheHandleFlipsUnderTheFinger)
{
    place(0.1, false);
    launch();
    const ui::Point from = handleCenter();
    driver->drag(from, from - ui::Point(0, 150));
    EXPECT_TRUE(panel()->isFoldBtnLayoutTop());
    EXPECT_TRUE(ui::UserDefaults::standard().boolForKey(QStringLiteral("FoldBtnLayoutTop")));
    // The handle was at y + 274 and is now at y + 9. After a drag of 150 upwards the origin must
    // therefore be y - 150 + 265, which puts the handle at y - 150 + 274, exactly 150 above its
    // start.
    EXPECT_DOUBLE_EQ(panel()->frame().y(), 0.1 * H() - 150 + 265);
    EXPECT_EQ(handleCenter(), from - ui::Point(0, 150));
    const ui::Rect stored = ui::rectFromString(ui::UserDefaults::standard().stringForKey(QStringLiteral("QuickPanelLocation")));
    // The stored place is the origin after the flip, again as a fraction of the page area's
    // height.
    EXPECT_NEAR(stored.y(), panel()->frame().y() / H(), 1e-9);
    // The drag's end is no tap: the panel stays folded.
    EXPECT_TRUE(panel()->isPanelFolded());
    // With the handle at the top, the view stops at the top.
    driver->drag(handleCenter(), handleCenter() - ui::Point(0, 600));
    // The panel was at 0.1 * H() + 115, so a drag of 600 would carry it past the top edge if
    // nothing held it.
    EXPECT_EQ(panel()->frame().y(), 0);
}

// Near the bottom there is no room to unfold below the handle, so the tap changes to the bottom
// layout and lifts the panel by 265 while the handle stays in place.
TEST_F(QuickPanel, TapLowDownOpensUpwards)
{
    place(0.5, true);
    launch();
    const double y = panel()->frame().y();
    // Lifted by 265 the panel must still start below the top edge, otherwise the exact position
    // checked later could not hold.
    ASSERT_GT(y, 265);
    const ui::Point handle = handleCenter();
    driver->tap(handle);
    driver->wait(0.4);
    EXPECT_FALSE(panel()->isFoldBtnLayoutTop());
    EXPECT_DOUBLE_EQ(panel()->frame().y(), y - 265);
    EXPECT_EQ(handleCenter(), handle);
    EXPECT_FALSE(panel()->isPanelFolded());
}

TEST_F(QuickPanel, FoldsAfterItsDelaysWithOneTimer)
{
    launch();
    driver->tap(handleCenter());
    // The fold after an unfold falls between 5.2 and 5.4 after the tap, so one check sits on
    // either side of it.
    driver->wait(5.2);
    EXPECT_FALSE(panel()->isPanelFolded());
    driver->wait(0.2);
    EXPECT_TRUE(panel()->isPanelFolded());
    EXPECT_FALSE(panel()->hasFoldTimer());

    // A button tap replaces the unfold's timer with one of 5.0 s from then.
    driver->tap(handleCenter());
    driver->wait(3.0);
    driver->tap(at(panel()->button(1), ui::Point(16, 16)));
    // 3.0 + 2.5 = 5.5 since the unfold: its own timer would have folded the panel by now if the
    // button tap had left it running.
    driver->wait(2.5);
    EXPECT_FALSE(panel()->isPanelFolded());
    // 2.5 + 2.4 = 4.9 since the button tap, just short of the new 5.0, and the next wait brings it
    // to 5.1.
    driver->wait(2.4);
    EXPECT_FALSE(panel()->isPanelFolded());
    driver->wait(0.2);
    EXPECT_TRUE(panel()->isPanelFolded());
    EXPECT_EQ(logOf("PageManager").size(), 0); // the real page manager took the reload
}

// A tap that unfolds the panel while it is still folding keeps its buttons.
TEST_F(QuickPanel, UnfoldDuringTheFoldKeepsTheButtons)
{
    launch();
    driver->tap(handleCenter());
    driver->wait(0.4);
    driver->tap(handleCenter());
    // Short enough that the fold is still running when the next tap arrives.
    driver->wait(0.1);
    driver->tap(handleCenter());
    // Long enough for the interrupted fold to reach its end, which is when the buttons would be
    // hidden.
    driver->wait(0.5);
    EXPECT_FALSE(panel()->isPanelFolded());
    for (int tag : { 1, 2, 4, 5, 6 })
        EXPECT_FALSE(panel()->button(tag)->isHidden()) << tag;
}

TEST_F(QuickPanel, FoldedPanelPassesTouchesBesideItsHandle)
{
    launch();
    // Inside the 66 by 330 panel but clear of the handle in either layout, which spans y 9 to 56
    // or 274 to 321.
    const ui::Point beside = at(panel(), ui::Point(33, 100));
    EXPECT_FALSE(window->hitTest(beside, nullptr)->isDescendantOfView(panel()));
    EXPECT_TRUE(window->hitTest(handleCenter(), nullptr)->isDescendantOfView(panel()));
    driver->tap(handleCenter());
    driver->wait(0.4);
    EXPECT_TRUE(window->hitTest(beside, nullptr)->isDescendantOfView(panel()));
}

TEST_F(QuickPanel, SidesMoveOnceEach)
{
    launch();
    const ui::Rect handle = panel()->foldButton()->frame();
    // The message is repeated because the second one must change nothing; mirroring the handle
    // twice would put it back on its old side.
    for (int i = 0; i < 2; ++i)
        bus->handleMessage(CommandMessage::make(QStringLiteral("QuickPanel.Left")), QStringLiteral("QuickPanel"));
    EXPECT_EQ(panel()->frame().x(), 0);
    // Mirrored across the panel's width: 66 - 11 - 53 = 2, with y unchanged.
    EXPECT_EQ(panel()->foldButton()->frame(), ui::Rect(66 - 11 - 53, handle.y(), 53, 47));
    for (int i = 0; i < 2; ++i)
        bus->handleMessage(CommandMessage::make(QStringLiteral("QuickPanel.Right")), QStringLiteral("QuickPanel"));
    EXPECT_EQ(panel()->frame().x(), 768 - 66);
    EXPECT_EQ(panel()->foldButton()->frame(), handle);
}

TEST_F(QuickPanel, ButtonsFollowThePagesAndToggleFullScreen)
{
    launch();
    pages().openHomePage();
    bus->handleMessage(CommandMessage::make(QStringLiteral("PageManager.didNewPage")));
    // With the home page as the only page there is nothing to close; the visit below makes the
    // button usable.
    EXPECT_FALSE(panel()->button(QuickPanelView::ClosePage)->isEnabled());
    page(0)->visit(QStringLiteral("http://a.test/"));
    auto status = noticeMessage(PageStatusNotice { WebPropertyPtr(pages().getPageProperty(0)) });
    bus->handleMessage(status);
    EXPECT_TRUE(panel()->button(QuickPanelView::Back)->isEnabled());
    EXPECT_TRUE(panel()->button(QuickPanelView::ClosePage)->isEnabled());
    // No property: the back button stays as it was.
    bus->handleMessage(CommandMessage::make(QStringLiteral("PageManager.didSetActivePage")));
    EXPECT_TRUE(panel()->button(QuickPanelView::Back)->isEnabled());

    driver->tap(handleCenter());
    driver->wait(0.4);
    // The comparison below is against the whole log, so what the earlier steps recorded has to go
    // first.
    log.clear();
    for (int i = 0; i < 2; ++i) {
        ui::Button* b = panel()->button(i == 0 ? QuickPanelView::FullScreen : QuickPanelView::NormalScreen);
        // The lookup is by the tag of the current mode, so the second round finds its button only
        // if the first tap has already switched it.
        ASSERT_TRUE(b) << i;
        driver->tap(at(b, ui::Point(16, 16)));
        drain();
    }
    EXPECT_EQ(log, QStringList({ "Rezud:Rezud.fullScreen", "Rezud:Rezud.normalScreen" }));
    EXPECT_TRUE(panel()->button(QuickPanelView::FullScreen));
    EXPECT_FALSE(panel()->button(QuickPanelView::NormalScreen));
}

} // namespace
