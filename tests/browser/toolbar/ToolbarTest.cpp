/*
 * Launches the browser and checks its toolbar from the outside: state goes in as messages on the
 * bus or as simulated taps, and the results are read off the views and the log of sent messages.
 * launch() comes first in each test, since the bars, the window and the bus are used right after
 * it. The three tests cover how page notices switch the buttons, how a command hides one bar and
 * spares another, and what the buttons send and where they sit.
 */
#include "tests/browser/root/BarsTestSupport.h"
#include "browser/pages/PageNotices.h"

#include "platform/ui/InputDriver.h"

using namespace bartest;

namespace {

using Toolbar = BarsTest;

TEST_F(Toolbar, TheButtonsFollowTheActivePageOnly)
{
    launch();
    ui::Button* back = toolbar().button(ToolbarController::Backward);
    ui::Button* forward = toolbar().button(ToolbarController::Forward);
    ui::Button* home = toolbar().button(ToolbarController::Home);
    ASSERT_TRUE(back && forward && home);
    // Builds a new property per call, so no flag carries over from the step before and each call
    // states the complete page state.
    auto update = [&](bool active, bool homePage, bool canBack, bool canForward) {
        auto property = platform::makeRef<WebProperty>(99);
        property->setActive(active);
        property->setHomePage(homePage);
        property->setCanGoBack(canBack);
        property->setCanGoForward(canForward);
        auto message = noticeMessage(PageStatusNotice { WebPropertyPtr(property) });
        bus->sendMessage(message);
    };
    // The start page without history: all three off.
    update(true, true, false, false);
    EXPECT_FALSE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());
    EXPECT_FALSE(home->isEnabled());
    // A background page's news changes nothing.
    update(false, false, true, true);
    // The notice carries values that would turn all three buttons on, so a toolbar that ignored
    // the active flag would fail here.
    EXPECT_FALSE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());
    EXPECT_FALSE(home->isEnabled());
    update(true, false, true, false);
    EXPECT_TRUE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());
    EXPECT_TRUE(home->isEnabled());
}

TEST_F(Toolbar, ShowHideOthersActsOnTheBarThatIsNotExcepted)
{
    launch();
    ui::View* address = addressbar().theView();
    ui::View* search = bus->getController(QStringLiteral("Searchbar"))->theView();
    // The rows run in order on the same two bars without a reset, so each "show" undoes the "hide"
    // before it. An exception naming neither bar, as "Other" does, hides the address bar and
    // leaves the search bar alone.
    const struct {
        const char* action;
        const char* except;
        bool searchHidden, addressHidden;
    } cases[] = {
        { "hide", "Addressbar", true, false },
        { "show", "Addressbar", false, false },
        { "hide", "Searchbar", false, true },
        { "again", "Searchbar", false, false }, // anything but "hide" shows
        { "hide", "Other", false, true },
        { "show", "", false, false },
    };
    for (const auto& c : cases) {
        send(QStringLiteral("Toolbar.showHideOthers"), QStringLiteral("Toolbar"),
             { { QStringLiteral("action"), QString::fromLatin1(c.action) }, { QStringLiteral("except"), QString::fromLatin1(c.except) } });
        EXPECT_EQ(search->isHidden(), c.searchHidden) << c.action << " " << c.except;
        EXPECT_EQ(address->isHidden(), c.addressHidden) << c.action << " " << c.except;
    }
}

TEST_F(Toolbar, ButtonsSendTheirCommandsAndTheMenuKeepsToTheRightEdge)
{
    launch();
    ui::View* bar = toolbar().theView();
    EXPECT_EQ(bar->frame(), ui::Rect(0, 38, 768, 41));
    // The last position is counted from the right edge: 768 less a margin of 10 and a width of 32
    // puts the menu button at 726.
    const int xs[] = { 10, 62, 114, 166, 768 - 42 };
    const ToolbarController::Tag tags[] = { ToolbarController::Backward, ToolbarController::Forward, ToolbarController::Home,
                                            ToolbarController::Bookmark, ToolbarController::Setting };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(toolbar().button(tags[i])->frame(), ui::Rect(xs[i], 4, 32, 32)) << i;

    ui::InputDriver input(*window);
    // The driver works in window coordinates, so the button's centre is converted first.
    auto tap = [&](ToolbarController::Tag tag) {
        ui::Button* button = toolbar().button(tag);
        input.tap(button->convertPointToView(button->bounds().center(), window.get()));
        advance(0.1);
    };
    // Drops what launching has logged; the comparison below expects exactly the two taps.
    log.clear();
    tap(ToolbarController::Bookmark);
    tap(ToolbarController::Setting);
    EXPECT_EQ(logOf("Any.showHidePanel"), (QStringList { QStringLiteral("BookmarkHistory:Any.showHidePanel"), QStringLiteral("Setting:Any.showHidePanel") }));
    MessagePtr panel = lastMessage(QStringLiteral("Any.showHidePanel"));
    ASSERT_TRUE(panel);
    // Setting was tapped last, so the last message must carry that button and not the bookmark
    // one.
    EXPECT_EQ(panel->get<ui::View*>(QStringLiteral("para")), toolbar().button(ToolbarController::Setting));
    EXPECT_TRUE(panel->get<bool>(QStringLiteral("showOrHide")));

    // Home on a page elsewhere brings the start page back.
    page(0)->loadUrl(QStringLiteral("http://away/"), QString());
    page(0)->webProperty()->setHomePage(false);
    // Enabled by hand, so the tap does not depend on a page notice arriving first.
    toolbar().button(ToolbarController::Home)->setEnabled(true);
    tap(ToolbarController::Home);
    EXPECT_EQ(urls(), (QStringList { QLatin1String(PageManager::kHomePage) }));

    // Landscape: the bar widens, the menu keeps 10 points from the edge.
    ui::Rect wide = bar->frame();
    wide.setWidth(1024);
    bar->setFrame(wide);
    EXPECT_EQ(toolbar().button(ToolbarController::Setting)->frame().right(), 1024 - 10);
    EXPECT_EQ(toolbar().button(ToolbarController::Bookmark)->frame().x(), 166);
}

} // namespace
