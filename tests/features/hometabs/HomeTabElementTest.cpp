/*
 * Shows a small home page with three tabs and calls their controllers directly with made-up
 * clicks. The effects are read from the shared tab list and message model, from the page's frame
 * and from a script array that logs the events the page itself sees. showHome() has to come first,
 * as it returns only after waiting for the tab controllers. The list, the model and the public
 * parameters are process-wide, so each test sets the values it relies on.
 */
#include "engine/page/WebPageVq.h"
#include "features/PageFeatureTags.h"
#include "features/appcenter/AppCenterModel.h"
#include "features/elements/ElementHost.h"
#include "features/hometabs/HomeTabController.h"
#include "features/hometabs/HomeTabList.h"
#include "net/params/VqPageBusinessManager.h"
#include "tests/features/PageFeatureTestSupport.h"
#include "tests/port/PortTestSupport.h"

#include <QWebElement>
#include <QWebFrame>
#include <gtest/gtest.h>

using namespace porttest;

namespace {

// note() adds " trusted" for a user's event and " flat" for one that does not bubble, so a bare
// name means a simulated event that bubbles. The other two tabs log a fixed word, which would give
// away a click sent to them.
const char kHomePage[] =
    "<html><body><script>var clicks = [];"
    "function note(e) { clicks.push(e.type + (e.isTrusted ? ' trusted' : '') + (e.bubbles ? '' : ' flat')); }</script>"
    "<vqtab id='mynavi' onmousedown='note(event)' onmouseup='note(event)' onclick='note(event)'>a</vqtab>"
    "<vqtab id='AppCenter' onclick='clicks.push(\"appcenter\")'>b</vqtab>"
    "<vqtab id='tarnis' onclick='clicks.push(\"tarnis\")'>c</vqtab>"
    "<iframe id='tarnisjumppage' src='about:blank'></iframe></body></html>";

class HomeTabElementTest : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        onEngine([] {
            // Done once for the whole process, since the registration is shared by all the tests.
            featurestest::installPageFeatureTagsOnce();
        });
    }
    CWebView* showHome()
    {
        CWebView* window = open();
        onEngine([&] {
            bool finished = false;
            QWebPage* page = window->page();
            // The handler writes to a local variable, so it is disconnected as soon as the wait is
            // over; the window lives on after this function.
            auto connection = QObject::connect(page, &QWebPage::loadFinished, [&](bool) { finished = true; });
            featurestest::showOwnPage(page->mainFrame(), kHomePage, QStringLiteral("text/html"), QUrl(QStringLiteral("ext:lp:lp_navi")));
            serveEngineUntil([&] { return finished; });
            QObject::disconnect(connection);
            // The controllers may be bound only after the load is reported. The last tab in the
            // markup is the one waited for, because the tests use the controllers without checking
            // for null.
            serveEngineUntil([&] { return tab(window, "tarnis") != nullptr; });
        });
        return window;
    }
    static HomeTabController* tab(CWebView* window, const char* id)
    {
        ElementHost* host = ElementHost::of(window->page());
        // Gives null both when the page has no host and when no controller of this kind has the
        // id.
        return host ? host->controllerById<HomeTabController>(QLatin1String(id)) : nullptr;
    }
    static ElementEvent click(bool trusted)
    {
        // The event goes straight to a controller and never passes through the engine, so it does
        // not run the page's own handlers.
        ElementEvent event;
        event.type = QStringLiteral("click");
        event.trusted = trusted;
        return event;
    }
};

} // namespace

// The tab kinds by id, ignoring case; a click records the page's tab.
TEST_F(HomeTabElementTest, ATabClickRecordsThePagesTab)
{
    CWebView* window = showHome();
    onEngine([&] {
        EXPECT_EQ(tab(window, "AppCenter")->tabKind(), HomeTabController::AppCenter);
        HomeTabList& list = HomeTabList::instance();
        list.setCurrentPageIndex(list.size());
        // Starts from tab 0, so the 1 read below can only come from the click.
        list.setHomeTabOfPage(0, -1);
        // Not handled, so the page's own listeners may still act on the click.
        EXPECT_FALSE(tab(window, "AppCenter")->handleEvent(click(true)));
        int stored = -1;
        ASSERT_TRUE(list.homeTabOfPage(stored, -1));
        EXPECT_EQ(stored, 1);
        // Counts above what two digits can show become "99+", and 0 gives no text at all. The 0
        // also leaves the shared model empty for later tests.
        AppCenterModel::instance().setAppMessageCount(150);
        EXPECT_EQ(tab(window, "AppCenter")->countText(), "99+");
        AppCenterModel::instance().setAppMessageCount(0);
        EXPECT_EQ(tab(window, "AppCenter")->countText(), "");
    });
}

// The community tab: a real tap reads its messages, the window's simulated
// click does not; "…01" shows the offline page in the frame.
TEST_F(HomeTabElementTest, TheCommunityTabReadsItsMessagesOnlyOnARealTap)
{
    CWebView* window = showHome();
    onEngine([&] {
        VqPageBusinessManager::instance().addPubParamItems({ { "ut", "x01", "*" } });
        AppCenterModel& model = AppCenterModel::instance();
        // A count other than 0 is needed to tell a kept count from a cleared one.
        model.setTarnisMessageCount(3);
        // A script's click is handled and changes the frame, but the 3 messages stay unread; only
        // the trusted click further down sets them to 0.
        EXPECT_TRUE(tab(window, "tarnis")->handleEvent(click(false)));
        EXPECT_EQ(model.tarnisMessageCount(), 3);
        EXPECT_EQ(window->page()->mainFrame()->findFirstElement("#tarnisjumppage").attribute("src"), "ext:lp:mirova_offline");
        EXPECT_TRUE(tab(window, "tarnis")->handleEvent(click(true)));
        EXPECT_EQ(model.tarnisMessageCount(), 0);
    });
}

// Online, the community page replaces the home page, and the navigation tab
// is selected again by a click the engine simulates: press, release, click,
// none of them the user's own.
TEST_F(HomeTabElementTest, TheOnlineCommunityTabSelectsTheNavigationTabBySimulatedMouseEvents)
{
    CWebView* window = showHome();
    onEngine([&] {
        // The value ending in "11" selects the online case, where the test above used "01" for the
        // offline page.
        VqPageBusinessManager::instance().addPubParamItems({ { "ut", "x11", "*" } });
        HomeTabList& list = HomeTabList::instance();
        list.setCurrentPageIndex(list.size());
        // Tab 2 is recorded first, so the 0 at the end shows that the simulated click reached the
        // navigation tab's controller.
        list.setHomeTabOfPage(2, -1);
        EXPECT_TRUE(tab(window, "tarnis")->handleEvent(click(true)));
        // Read without waiting, so the events must have been sent before handleEvent() returned.
        // No entry carries " trusted" or " flat", and the community tab's own word is absent
        // because its click bypassed the page.
        EXPECT_EQ(window->page()->mainFrame()->evaluateJavaScript(QStringLiteral("clicks.join(',')")).toString(),
            QStringLiteral("mousedown,mouseup,click"));
        int stored = -1;
        ASSERT_TRUE(list.homeTabOfPage(stored, -1));
        EXPECT_EQ(stored, 0) << "the navigation tab, selected again";
    });
}
