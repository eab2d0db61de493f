#include "tests/journeys/Journey.h"

#include "browser/tabbar/TabView.h"
#include "platform/ui/View.h"

namespace {

using journey::Journey;

constexpr QRgb kBlue = qRgb(0x20, 0x50, 0xc0);
constexpr QRgb kRed = qRgb(0xc0, 0x30, 0x30);
const QRect kPageArea(0, 120, 768, 880);

// A page whose script never returns holds the one engine thread of all tabs.
class BusyScript : public Journey {
protected:
    bool startsItself() const override { return false; }

    TabView* tabBar()
    {
        return static_cast<TabView*>(findView([](ui::View& v) { return dynamic_cast<TabView*>(&v) != nullptr; }));
    }
    size_t tabCount()
    {
        TabView* bar = tabBar();
        return bar ? bar->tabItems().size() : 0;
    }
    QRect tabBox(int index)
    {
        TabView* bar = tabBar();
        return bar && bar->getItem(index) ? windowRect(*bar->getItem(index)) : QRect();
    }
    QRect addTabBox()
    {
        TabView* bar = tabBar();
        return bar && bar->addButton() ? windowRect(*bar->addButton()) : QRect();
    }
    bool pageShows(QRgb colour) { return picture().fractionNear(kPageArea, colour, 8) > 0.99; }
};

TEST_F(BusyScript, AnotherTabStillOpensAndSwitchesAndTheBrowserQuits)
{
    if (!inQuittingChild()) {
        expectTheChildQuits();
        return;
    }
    // The tip a first new tab shows is not what this journey is about.
    presetUserDefault(QStringLiteral("NewCreateWindowTipHasShown"), true);
    start();
    openAddress(url("/journeys/blue.html"));
    ASSERT_TRUE(waitFor([&] { return pageShows(kBlue); }));

    // Its link opens the busy page in a tab of its own.
    tap(ui::Point(384, 600));
    ASSERT_TRUE(waitFor([&] { return tabCount() == 2 && pageShows(kRed); }));
    // A tap on the busy page starts its endless script.
    tap(ui::Point(384, 600));
    ASSERT_TRUE(waitForRequest("/journeys/spinning-now"));

    // The engine runs the script from here on. The user opens a new tab and
    // goes through the tabs: each shows the picture its page last had.
    tap(addTabBox());
    ASSERT_TRUE(waitFor([&] { return tabCount() == 3; }));
    tap(tabBox(0));
    EXPECT_TRUE(waitFor([&] { return pageShows(kBlue); })) << "the first tab's page";
    tap(tabBox(1));
    EXPECT_TRUE(waitFor([&] { return pageShows(kRed); })) << "the busy tab's last picture";
    tap(tabBox(0));
    EXPECT_TRUE(waitFor([&] { return pageShows(kBlue); }));
    quit();
}

} // namespace
