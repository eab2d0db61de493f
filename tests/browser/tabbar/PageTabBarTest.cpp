/*
 * Tests the tab strip of a launched browser: scrolling, selection, closing, the long-press menu
 * and messages. Pages are opened through the page manager, which the strip follows, and then a
 * command or a simulated touch is given. The result is read back from both sides, the tab items
 * and the page list. Most steps are followed by advance(), because tabs animate and scroll into
 * place.
 */
#include "tests/browser/root/BarsTestSupport.h"
#include "browser/pages/PageNotices.h"

#include "platform/ui/InputDriver.h"

#include <set>

using namespace bartest;

namespace {

class TabBar : public BarsTest {
protected:
    TabView& strip() { return *tabBar().tabView(); }
    void openPages(int total, bool background = false)
    {
        // The name comes from the count at that moment: with the start page open, the first one
        // added is p1. Calling this again only tops the list up to the new total.
        while (pages().pageCount() < total)
            ASSERT_TRUE(pages().addNewPageWithUrl(QStringLiteral("http://p%1/").arg(pages().pageCount()), -1, background, 0));
        advance(0.5);
    }
    ui::Point tabCentre(int index)
    {
        const ui::Rect frame = strip().getItem(index)->frame();
        return strip().tabScroll()->convertPointToView(ui::Point(frame.center().x(), 19), window.get());
    }
    bool closeShown(int index) { return !strip().getItem(index)->btnClose->isHidden(); }
};

TEST_F(TabBar, FifteenTabsScrollAndKeepTheSelectedOneInView)
{
    launch();
    openPages(PageManager::kMaxPages);
    ASSERT_EQ(strip().tabItems().size(), 15u);
    // Room after the last tab for the 67 points the strip reaches under the fade.
    EXPECT_EQ(strip().tabScroll()->contentSize().width(), 3380 + 67);
    EXPECT_EQ(strip().tabScroll()->frame().width(), 768 - 31);
    EXPECT_EQ(strip().currentItem(), 14);
    // 3447 - 737 = 2710 is the furthest the strip can scroll, so the last tab is fully in view.
    EXPECT_EQ(strip().tabScroll()->contentOffset().x(), 3380 + 67 - 737);
    // Tabs start 224 points apart, so the last one starts at 14 * 224 = 3136, which leaves it 244
    // points up to 3380.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(strip().getItem(i)->frame().x(), 224 * i) << i;

    send(QStringLiteral("PageManager.setActivePage"), QStringLiteral("PageManager"), { { QStringLiteral("index"), 0 } });
    advance(0.5);
    EXPECT_EQ(strip().currentItem(), 0);
    EXPECT_EQ(strip().tabScroll()->contentOffset().x(), 0);
    EXPECT_TRUE(strip().getItem(0)->active());
    EXPECT_FALSE(strip().getItem(14)->active());
    EXPECT_EQ(strip().getItem(0)->label->textColor(), ui::blackColor());
    EXPECT_EQ(strip().getItem(1)->label->textColor(), ui::whiteColor());
}

// However many tabs, each close button can be tapped once the strip is
// dragged to it: none stays under the add button's fade.
TEST_F(TabBar, EveryCloseButtonCanBeTappedAfterScrollingToIt)
{
    launch();
    // The first round closes one of 4 tabs, and openPages(6) fills up from the 3 left.
    for (int total : { 4, 6 }) {
        SCOPED_TRACE(total);
        openPages(total);
        send(QStringLiteral("PageManager.setActivePage"), QStringLiteral("PageManager"), { { QStringLiteral("index"), 0 } });
        advance(0.5);
        ui::InputDriver input(*window);
        // Drag the strip as far left as it goes.
        input.drag(ui::Point(600, 19), ui::Point(20, 19), 0.3);
        // Positions are read after the scroll has come to rest, otherwise the tap below could
        // miss.
        advance(1.0);
        const int last = total - 1;
        ui::Button* close = strip().getItem(last)->btnClose.get();
        ASSERT_FALSE(close->isHidden());
        const ui::Rect onScreen = close->convertRectToView(close->bounds(), window.get());
        ui::ImageView* fade = strip().addButtonBackground();
        EXPECT_LE(onScreen.right(), fade->convertRectToView(fade->bounds(), window.get()).x());
        input.tap(onScreen.center());
        advance(0.5);
        EXPECT_EQ(pages().pageCount(), last);
    }
}

TEST_F(TabBar, InsertingAtZeroMovesTheLaterTabsAndKeepsTheSelectedInFront)
{
    launch();
    openPages(3);
    // Held by pointer, since the index of the same tab changes from 2 to 3.
    TabViewItem* selected = strip().getCurrentItem();
    ASSERT_EQ(selected, strip().getItem(2));
    // Index 0 and in the background, so the insertion itself does not change the selection.
    ASSERT_TRUE(pages().addNewPageWithUrl(QStringLiteral("http://first/"), 0, true, 0));
    advance(0.5);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(strip().getItem(i)->frame().x(), 224 * i) << i;
    EXPECT_EQ(strip().getCurrentItem(), selected);
    TabViewItem* front = nullptr;
    // Later subviews are drawn over earlier ones, so the last tab item found is the one in front.
    for (const auto& view : strip().tabScroll()->subviews()) {
        if (auto* item = dynamic_cast<TabViewItem*>(view.get()))
            front = item;
    }
    EXPECT_EQ(front, selected);
    EXPECT_EQ(strip().getItem(0)->label->text(), pages().getPageProperty(0)->title());
}

TEST_F(TabBar, TheOnlyStartPageWithoutHistoryHasNoCloseButton)
{
    launch();
    ASSERT_EQ(strip().tabItems().size(), 1u);
    EXPECT_FALSE(closeShown(0));
    EXPECT_EQ(tabBar().hiddenCloseItem(), strip().getItem(0));
    // History on the page: the next status update shows it again.
    page(0)->visit(QStringLiteral("http://away/"));
    auto update = noticeMessage(PageStatusNotice { WebPropertyPtr(pages().getPageProperty(0)) });
    bus->sendMessage(update);
    EXPECT_TRUE(closeShown(0));
    EXPECT_FALSE(tabBar().hiddenCloseItem());
    // A second page: both can close.
    page(0)->webProperty()->setCanGoBack(false);
    page(0)->webProperty()->setHomePage(true);
    // Page 0 is a start page without history again, so its close button can stay only because
    // there is a second page.
    openPages(2);
    EXPECT_TRUE(closeShown(0));
    EXPECT_TRUE(closeShown(1));
}

TEST_F(TabBar, ADoubleTapSelectsThenClosesAndTheEmptyBarAddsAPage)
{
    launch();
    openPages(3);
    log.clear();
    ui::InputDriver input(*window);
    // The first tap selects tab 0 and the second closes it, hence the two commands in that order
    // below.
    input.tap(tabCentre(0), 2);
    advance(0.5);
    QStringList seen;
    std::set<const CommandMessage*> once; // a broadcast is noted by every seat
    for (const MessagePtr& m : messages) {
        // insert() reports false for a message already seen. Comparing addresses works because
        // messages still holds the objects, so no address is used twice.
        if (!once.insert(m.get()).second)
            continue;
        if (m->command() == QLatin1String("PageManager.setActivePage") || m->command() == QLatin1String("PageManager.closePage"))
            seen << QStringLiteral("%1 %2").arg(m->command()).arg(m->get<int>(QStringLiteral("index")));
    }
    EXPECT_EQ(seen, (QStringList { QStringLiteral("PageManager.setActivePage 0"), QStringLiteral("PageManager.closePage 0") }));
    EXPECT_EQ(pages().pageCount(), 2);
    EXPECT_EQ(strip().tabItems().size(), 2u);

    // Double-tapping the bar beside the tabs asks for a new page.
    input.tap(ui::Point(600, 19), 2);
    // With two tabs left the items end near 224 + 244 = 468, so x 600 is on the bare bar.
    advance(0.5);
    EXPECT_EQ(pages().pageCount(), 3);
    // The add button too.
    input.tap(strip().addButton()->convertPointToView(strip().addButton()->bounds().center(), window.get()));
    advance(0.5);
    EXPECT_EQ(pages().pageCount(), 4);
    EXPECT_EQ(strip().tabItems().size(), 4u);
}

TEST_F(TabBar, TheLongPressMenuActsByEntryNotByTitle)
{
    const struct {
        int pages, entry;
        QStringList left; // what stays open
    } cases[] = {
        { 3, 0, { QLatin1String(PageManager::kHomePage) } },            // close all
        { 3, 1, { QStringLiteral("http://p1/") } },                      // all but the pressed one
        { 1, 0, { QLatin1String(PageManager::kHomePage) } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pages * 10 + c.entry);
        // Each case gets a fresh browser. The main-window flag belongs to the class and is reset
        // by hand between stopping and starting.
        stopBus();
        RootController::resetMainWindowShown();
        startBus();
        launch();
        if (c.pages > 1) {
            openPages(c.pages);
            for (int i = 1; i < c.pages; ++i)
                page(i)->visit(QStringLiteral("http://p%1/").arg(i));
        } else {
            // The visit makes the only page closable; without it there is no menu, as the end of
            // the test shows.
            page(0)->visit(QStringLiteral("http://p0/"));
        }
        // With several pages tab 1 is pressed, so that closing the others has to remove pages on
        // both sides of it.
        const int pressed = c.pages > 1 ? 1 : 0;
        ui::InputDriver(*window).longPress(tabCentre(pressed), 1.0);
        advance(0.5);
        ui::ActionSheet* sheet = tabBar().actionSheet();
        ASSERT_TRUE(sheet);
        // A single page has no others to close, so only the first entry is offered.
        EXPECT_EQ(sheet->numberOfButtons(), c.pages > 1 ? 2 : 1);
        // The pressed index is kept while the sheet is up and is -1 once the choice is done.
        EXPECT_EQ(tabBar().longPressItemIndex(), pressed);
        // As the user picks it: the sheet reports the click and goes.
        sheet->buttonAtIndex(c.entry)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        advance(1.0);
        EXPECT_EQ(tabBar().longPressItemIndex(), -1);
        EXPECT_EQ(urls(), c.left);
    }
    // The only start page cannot close: no menu.
    stopBus();
    RootController::resetMainWindowShown();
    startBus();
    launch();
    ui::InputDriver(*window).longPress(tabCentre(0), 1.0);
    EXPECT_FALSE(tabBar().actionSheet());
}

TEST_F(TabBar, RestoredTabsComeWithoutAnimation)
{
    launch();
    ui::UserDefaults::standard().setBool(true, QStringLiteral("isRestoreLoading"));
    ASSERT_TRUE(pages().addNewPageWithUrl(QStringLiteral("http://restored/"), -1, false, 0));
    // Checked without advance(), since a finished animation could look the same as none.
    EXPECT_TRUE(strip().getItem(1)->layer()->animationKeys().empty());
    ui::UserDefaults::standard().setBool(false, QStringLiteral("isRestoreLoading"));
    ASSERT_TRUE(pages().addNewPageWithUrl(QStringLiteral("http://later/"), -1, false, 0));
    EXPECT_FALSE(strip().getItem(2)->layer()->animationKeys().empty());
}

TEST_F(TabBar, GetParaAnswersTheTabsInTheMessage)
{
    launch();
    openPages(3);
    // The message is also the reply: the answer is put under return in the same object, which is
    // why it is kept after sending.
    auto ask = CommandMessage::make(QStringLiteral("Any.GetPara"));
    ask->set(QStringLiteral("para"), QStringLiteral("tabArray"));
    bus->sendMessage(ask, QStringLiteral("PageTabBar"));
    auto tabs = ask->get<std::vector<platform::RefPtr<TabViewItem>>>(QStringLiteral("return"));
    ASSERT_EQ(tabs.size(), 3u);
    EXPECT_EQ(tabs[2].get(), strip().getItem(2));
    auto other = CommandMessage::make(QStringLiteral("Any.GetPara"));
    other->set(QStringLiteral("para"), QStringLiteral("something"));
    bus->sendMessage(other, QStringLiteral("PageTabBar"));
    // An unknown para leaves the message without a return value.
    EXPECT_FALSE(other->has(QStringLiteral("return")));
}

} // namespace
