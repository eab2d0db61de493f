/*
 * Tests the root controller together with the bars around it: opening the main window, full
 * screen, the rotation lock, the page switcher, size changes and the brightness overlay. Messages
 * go to "Rezud" and are handled at once, while frames settle only after time has advanced. Much of
 * the state sits in the user defaults, in static members or in the shared application object, so a
 * test that restarts the bus sets that state before the start, which reads it. The order in the
 * shared size list shows which views were told of a change and when.
 */
#include "tests/browser/root/BarsTestSupport.h"

#include "browser/root/AppChrome.h"
#include "browser/root/VqViewController.h"
#include "platform/ui/controls/LongPressGestureRecognizer.h"
#include "platform/ui/controls/TapGestureRecognizer.h"
#include "services/startup/InitView.h"

#include <QDir>
#include <QFile>

using namespace bartest;
using ui::InterfaceOrientation;

namespace {

using Root = BarsTest;

// The last run's pages as the page manager keeps them.
void writeLastPage(const QString& folder, int tag, const QString& url, int index, bool active)
{
    QDir().mkpath(folder);
    // One file for each page, named by its tag. Writing the same tag again replaces the earlier
    // page.
    QFile file(folder + QStringLiteral("/%1.link").arg(tag));
    // A failed assertion here leaves only this helper; the test that called it goes on and is
    // reported as failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(IWebViewAgent::visitInfoBytes(url, QStringLiteral("t"), index, active, false));
}

// Restored pages come first and the launch address is added after them as the current page. The
// home page appears only when there is neither.
TEST_F(Root, MainWindowOpensOnceWithTheLaunchAddressInItsPlace)
{
    const struct {
        bool restorable;
        const char* launchUrl;
        QStringList urls;
    } cases[] = {
        { false, "", { QLatin1String(PageManager::kHomePage) } },
        { false, "http://launch/", { QStringLiteral("http://launch/") } },
        { true, "", { QStringLiteral("http://restored/") } },
        { true, "http://launch/", { QStringLiteral("http://restored/"), QStringLiteral("http://launch/") } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.launchUrl) + (c.restorable ? " after a restore" : ""));
        // The bus has to be down while the static flags, the defaults and the saved page are
        // prepared, since the start further down picks them up.
        stopBus();
        RootController::resetMainWindowShown();
        ISettingAgent::resetFirstLaunch();
        // Written as true or false in every case, because the defaults keep the value of the case
        // before.
        ui::UserDefaults::standard().setBool(c.restorable, QStringLiteral("StartupOpenPage"));
        ui::UserDefaults::standard().setBool(true, QStringLiteral("hasLaunched"));
        if (c.restorable)
            writeLastPage(tmp(QStringLiteral("LastPages")), 4, QStringLiteral("http://restored/"), 0, true);
        RootController::setLaunchUrl(QLatin1String(c.launchUrl));
        // Cleared before the start, so the counts below cover this case alone.
        log.clear();
        startBus();
        root().showMainWindow();
        // The second call must do nothing; otherwise the three counts would be 2 and there would
        // be extra pages.
        root().showMainWindow();
        drain();
        EXPECT_EQ(logOf("Stats:Global.launch").size(), 1);
        EXPECT_EQ(logOf("Upgrade:Upgrade.Auto").size(), 1);
        EXPECT_EQ(logOf("Education:Any.showHidePanel").size(), 1);
        EXPECT_EQ(urls(), c.urls);
        // The last page is the current one: in the fourth case that is index 1 of 2, the launch
        // address.
        EXPECT_EQ(pages().currentPageIndex(), pages().pageCount() - 1);
        // The launch clears the full-screen setting and builds the overlay after it.
        EXPECT_FALSE(ui::UserDefaults::standard().boolForKey(QStringLiteral("FullScreen")));
        EXPECT_TRUE(root().brightnessView());
    }
    // Left over from the last case. The panel is asked to show, and no further argument goes with
    // it.
    MessagePtr education = lastMessage(QStringLiteral("Any.showHidePanel"));
    ASSERT_TRUE(education);
    EXPECT_TRUE(education->get<bool>(QStringLiteral("showOrHide")));
    EXPECT_FALSE(education->has(QStringLiteral("para")));
}

// The frames are saved first and compared exactly after the round trip, so an offset applied once
// too often or too rarely would show.
TEST_F(Root, FullScreenAndBackReturnTheFramesExactly)
{
    launch();
    ui::View* tabs = tabBar().theView();
    ui::View* tools = toolbar().theView();
    ui::View* area = AppChrome::getPageBackgroundView();
    ASSERT_TRUE(tabs && tools && area);
    const ui::Rect tabsFrame = tabs->frame(), toolsFrame = tools->frame(), areaFrame = area->frame();
    // The bars are stacked: 38 for the tabs plus 41 for the tools makes 79, where the page area
    // begins.
    EXPECT_EQ(tabsFrame, ui::Rect(0, 0, 768, 38));
    EXPECT_EQ(toolsFrame, ui::Rect(0, 38, 768, 41));
    EXPECT_EQ(areaFrame.top(), 79);
    // The view may not have been made yet or may merely be off screen; either is fine here.
    EXPECT_FALSE(addressbar().bottomProgressView() && addressbar().bottomProgressView()->superview());

    send(QStringLiteral("Rezud.fullScreen"), QStringLiteral("Rezud"));
    advance(0.5);
    EXPECT_TRUE(AppChrome::isFullScreen());
    EXPECT_EQ(tabs->frame(), tabsFrame.translated(0, -79));
    EXPECT_EQ(tools->frame(), toolsFrame.translated(0, -79));
    // The bars move up by their joint height of 79 and the area's top follows to 0. Only its top
    // edge moves, so the area gains the 79 in height.
    EXPECT_EQ(area->frame(), areaFrame.adjusted(0, -79, 0, 0));
    EXPECT_TRUE(ui::UserDefaults::standard().boolForKey(QStringLiteral("FullScreen")));
    ASSERT_TRUE(addressbar().bottomProgressView());
    EXPECT_TRUE(addressbar().bottomProgressView()->superview());

    send(QStringLiteral("Rezud.normalScreen"), QStringLiteral("Rezud"));
    advance(0.5);
    EXPECT_FALSE(AppChrome::isFullScreen());
    EXPECT_EQ(tabs->frame(), tabsFrame);
    EXPECT_EQ(tools->frame(), toolsFrame);
    EXPECT_EQ(area->frame(), areaFrame);
    EXPECT_FALSE(ui::UserDefaults::standard().boolForKey(QStringLiteral("FullScreen")));
    EXPECT_FALSE(addressbar().bottomProgressView() && addressbar().bottomProgressView()->superview());
}

// The lock takes the orientation of the status bar at the moment it is set, not a fixed one, and
// stores it for the next start.
TEST_F(Root, TheRotationLockPinsTheOrientationItWasSetIn)
{
    for (auto o : { InterfaceOrientation::Portrait, InterfaceOrientation::LandscapeRight })
        EXPECT_TRUE(shellAllowsOrientation(o)) << "unlocked " << int(o);
    ui::Application::shared().setStatusBarOrientation(InterfaceOrientation::LandscapeLeft);
    AppChrome::setCanRotate(false);
    EXPECT_FALSE(AppChrome::canRotate());
    EXPECT_EQ(AppChrome::availableOrientation(), int(InterfaceOrientation::LandscapeLeft));
    EXPECT_EQ(ui::UserDefaults::standard().integerForKey(QStringLiteral("AvailableOrientation")), int(InterfaceOrientation::LandscapeLeft));
    EXPECT_FALSE(shellAllowsOrientation(InterfaceOrientation::LandscapeRight));
    EXPECT_TRUE(shellAllowsOrientation(InterfaceOrientation::LandscapeLeft));
    // The view controller follows the same lock as the shell function.
    EXPECT_FALSE(VqViewController().shouldAutorotateToInterfaceOrientation(InterfaceOrientation::Portrait));

    // Unlocking keeps the stored orientation; the next start reads both.
    ui::Application::shared().setStatusBarOrientation(InterfaceOrientation::Portrait);
    // The status bar was turned to portrait just before, so an unlock that stored the current
    // orientation would change the value checked next.
    AppChrome::setCanRotate(true);
    EXPECT_EQ(ui::UserDefaults::standard().integerForKey(QStringLiteral("AvailableOrientation")), int(InterfaceOrientation::LandscapeLeft));
    // Sets the lock through the defaults alone, as a previous run would have left it.
    ui::UserDefaults::standard().setBool(true, QStringLiteral("ScreenLocked"));
    stopBus();
    // Without a bus the lock is not applied, even though the defaults already say locked.
    // LandscapeLeft is left out because it would be allowed either way.
    for (auto o : { InterfaceOrientation::Portrait, InterfaceOrientation::PortraitUpsideDown, InterfaceOrientation::LandscapeRight })
        EXPECT_TRUE(shellAllowsOrientation(o)) << "no bus " << int(o);
    startBus();
    EXPECT_FALSE(AppChrome::canRotate());
    EXPECT_EQ(AppChrome::availableOrientation(), int(InterfaceOrientation::LandscapeLeft));
}

class NotingSwitcher : public SwitcherView {
public:
    explicit NotingSwitcher(QStringList& sizes) : m_sizes(sizes) { }
    void sizeChanged() override { m_sizes.push_back(QStringLiteral("Switcher")); }

private:
    QStringList& m_sizes;
};

TEST_F(Root, ALongPressOpensOneSwitcherThatOnlyItselfCloses)
{
    launch();
    int made = 0;
    // The lambda refers to the local counter, so it must not outlive this test; the fixture's
    // tear-down clears the maker.
    RootController::switcherMaker() = [&] {
        ++made;
        return platform::RefPtr<SwitcherView>(new NotingSwitcher(sizes));
    };
    ui::LongPressGestureRecognizer press;
    ui::TapGestureRecognizer tap;
    auto panel = [&](bool show, std::any para) {
        send(QStringLiteral("Any.showHidePanel"), QStringLiteral("Rezud"), { { QStringLiteral("showOrHide"), show }, { QStringLiteral("para"), para } });
    };
    // The cast fixes the type stored in the std::any as the base pointer; without it the any would
    // hold a pointer to the concrete recognizer, which is a different type to its reader.
    panel(true, static_cast<ui::GestureRecognizer*>(&tap));
    EXPECT_EQ(made, 0);
    for (int report = 0; report < 3; ++report) // began, changed, ended
        panel(true, static_cast<ui::GestureRecognizer*>(&press));
    EXPECT_EQ(made, 1);
    ASSERT_TRUE(root().thumbnail());
    EXPECT_EQ(root().thumbnail()->superview(), bus->theView());

    // The launch may have noted sizes already, and the exact list is compared next.
    sizes.clear();
    send(QStringLiteral("Rezud.sizeChanged"), QStringLiteral("Rezud"));
    EXPECT_EQ(sizes, (QStringList { QStringLiteral("Switcher"), QStringLiteral("Searchbar") }));

    // A request to hide names the view that asks. Another view's request leaves the switcher open,
    // and only its own closes it.
    platform::RefPtr<ui::View> other = platform::makeRef<ui::View>();
    panel(false, other.get());
    EXPECT_TRUE(root().thumbnail());
    panel(false, static_cast<ui::View*>(root().thumbnail()));
    EXPECT_FALSE(root().thumbnail());
}

TEST_F(Root, SizeChangesReachTheBarsAndWriteTheLandscapeSetting)
{
    launch();
    // The values alternate, so a setting that was not written would keep the previous case's value
    // and fail.
    const struct {
        InterfaceOrientation orientation;
        bool landscape;
    } cases[] = {
        { InterfaceOrientation::LandscapeLeft, true },
        { InterfaceOrientation::PortraitUpsideDown, false },
        { InterfaceOrientation::LandscapeRight, true },
        { InterfaceOrientation::Portrait, false },
    };
    for (const auto& c : cases) {
        ui::Application::shared().setStatusBarOrientation(c.orientation);
        sizes.clear();
        send(QStringLiteral("Rezud.sizeChanged"), QStringLiteral("Rezud"));
        // No switcher, no splash and no settings panel yet: the search bar.
        EXPECT_EQ(sizes, (QStringList { QStringLiteral("Searchbar") }));
        EXPECT_EQ(ui::UserDefaults::standard().boolForKey(QStringLiteral("LandscapeScreen")), c.landscape) << int(c.orientation);
    }
    // The settings panel once it exists, and a splash on screen, follow too.
    bus->acquireController(QStringLiteral("Setting"));
    // A splash is on screen during this size change, but it is not one of the noters, so the list
    // shows just the other two.
    root().openInitWindow();
    sizes.clear();
    send(QStringLiteral("Rezud.sizeChanged"), QStringLiteral("Rezud"));
    EXPECT_EQ(sizes, (QStringList { QStringLiteral("Searchbar"), QStringLiteral("Setting") }));
    root().closeInitWindow(true);
    root().openInitWindow();
    ASSERT_TRUE(root().initView());
    EXPECT_EQ(root().initView()->superview(), bus->theView());
    // With false the view is still there when the call returns; with true it is gone at once.
    root().closeInitWindow(false);
    EXPECT_TRUE(root().initView());
    root().closeInitWindow(true);
    EXPECT_FALSE(root().initView());
}

TEST_F(Root, TheOverlayDimsByTheStoredBrightnessAndStaysOnTop)
{
    // Stored before the launch, because the overlay is made then and takes its alpha from this
    // value.
    ui::UserDefaults::standard().setDouble(0.25, QStringLiteral("Brightness"));
    EXPECT_FALSE(root().brightnessView());
    launch();
    ui::View* overlay = root().brightnessView();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->superview(), window.get());
    EXPECT_EQ(overlay->frame(), window->bounds());
    EXPECT_DOUBLE_EQ(overlay->alpha(), 0.25);
    // The overlay covers the whole window, so it must let touches through to what lies beneath.
    EXPECT_FALSE(overlay->isUserInteractionEnabled());
    // 0.5 is exact as a float and as a double, so the strict comparison holds; a value such as 0.1
    // would differ after the conversion.
    AppChrome::setAppBrightness(0.5f);
    EXPECT_DOUBLE_EQ(overlay->alpha(), 0.5);
    // A panel added above it: brought forward again.
    window->addSubview(platform::makeRef<ui::View>(ui::Rect(0, 0, 10, 10)));
    // The last subview is the topmost. Adding a view does not raise the overlay by itself, so it
    // takes the explicit call below.
    EXPECT_NE(window->subviews().back().get(), overlay);
    AppChrome::bringBrightnessViewToFront();
    EXPECT_EQ(window->subviews().back().get(), overlay);
    // Background and foreground change nothing here.
    send(QStringLiteral("Rezud.enterBack"), QStringLiteral("Rezud"));
    send(QStringLiteral("Rezud.enterFore"), QStringLiteral("Rezud"));
    // The same object as before, so the overlay was neither removed nor built again.
    EXPECT_EQ(root().brightnessView(), overlay);
    EXPECT_FALSE(AppChrome::isFullScreen());
}

} // namespace
