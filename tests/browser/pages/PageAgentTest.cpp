/*
 * Plays two-finger gestures and a store link against real pages and checks the answers of the page
 * manager and the agent. SetUp sends the launch message to the page manager and then puts an input
 * driver on the window; openPages fills the list and swipe plays the touches. The swipe tests read
 * the tips and the page count, the long-press test reads the bus's log and messages, and the
 * prompt test calls the alert's button handler directly.
 */
#include "tests/browser/pages/PageTestSupport.h"

#include "platform/ui/InputDriver.h"
#include "webview/gestures/TwoFingerSwipeRecognizer.h"

using namespace pagetest;

namespace {

class Gestures : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        bus->handleMessage(CommandMessage::make(QStringLiteral("Global.launch")), QStringLiteral("PageManager"));
        driver = std::make_unique<ui::InputDriver>(*window);
    }
    // The place -1 appends the page, which the lookup by pageCount() - 1 relies on. Each page is
    // added without becoming active and then sent to its address.
    void openPages(int n)
    {
        for (int i = 0; i < n; ++i) {
            pages().addNewPageWithUrl(QStringLiteral("http://p%1/").arg(i), -1, false, 0);
            page(pages().pageCount() - 1)->visit(QStringLiteral("http://p%1/").arg(i));
        }
    }
    // A two-finger swipe of 300 points across the middle of the page view.
    void swipe(int direction)
    {
        const ui::Point c(384, 500);
        const double d = 150;
        // Indexed by direction - 1, so the order up, down, left, right must match the recognizer's
        // constants, which have to run from 1 to 4.
        const ui::Point offsets[] = { { 0, -d }, { 0, d }, { -d, 0 }, { d, 0 } };
        const ui::Point o = offsets[direction - 1];
        // The offset is taken off for the start and added for the end: a swipe to the right runs
        // from (234, 500) to (534, 500), which is 300 points.
        driver->twoFingerSwipe(ui::Point(c.x() - o.x(), c.y() - o.y()), ui::Point(c.x() + o.x(), c.y() + o.y()), 0.3, 12);
        driver->wait(0.6);
    }
    std::unique_ptr<ui::InputDriver> driver;
};

// Both ends of the list and the middle: the tip, then the page manager's answer.
TEST_F(Gestures, SwipeTable)
{
    openPages(3);
    // The cases share one list of pages, so their order matters. The upward swipe closes one page
    // and leaves two; the downward one then opens a page, which makes three again with the new one
    // active at index 2.
    const struct {
        int active, direction;
        const char* tip;
        int activeAfter, count;
    } cases[] = {
        { 0, TwoFingerSwipeRecognizer::Right, "ReachedFirstPage", 0, 3 },
        { 0, TwoFingerSwipeRecognizer::Left, "SwitchToNextPage", 1, 3 },
        { 2, TwoFingerSwipeRecognizer::Left, "ReachedLastPage", 2, 3 },
        { 2, TwoFingerSwipeRecognizer::Right, "SwitchToPrevPage", 1, 3 },
        { 1, TwoFingerSwipeRecognizer::Up, "CloseCurrentTab", 1, 2 },
        { 1, TwoFingerSwipeRecognizer::Down, "OpenNewTab", 2, 3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tip);
        pages().setActivePage(c.active, false);
        // The switch gets time to end before the tips are cleared, so only tips from the swipe
        // itself are compared.
        driver->wait(0.6);
        tips.clear();
        swipe(c.direction);
        EXPECT_EQ(tips, QStringList({ QString::fromLatin1(c.tip) }));
        EXPECT_EQ(pages().currentPageIndex(), c.activeAfter);
        EXPECT_EQ(pages().pageCount(), c.count);
    }
}

TEST_F(Gestures, UpOnTheLastStartPageAndDownAtTheLimit)
{
    pages().openHomePage();
    // With a single start page open, the upward swipe gives a tip and closes nothing.
    swipe(TwoFingerSwipeRecognizer::Up);
    EXPECT_EQ(tips, QStringList({ "LastTabOnly" }));
    EXPECT_EQ(pages().pageCount(), 1);

    // The start page is already open, so one less than the limit fills the list exactly.
    openPages(PageManager::kMaxPages - 1);
    tips.clear();
    swipe(TwoFingerSwipeRecognizer::Down);
    // At the limit the downward swipe shows an alert in place of a tip, and the count stays as it
    // was.
    EXPECT_TRUE(tips.isEmpty());
    ASSERT_TRUE(pages().limitAlert());
    EXPECT_TRUE(pages().limitAlert()->isVisible());
    EXPECT_EQ(pages().pageCount(), PageManager::kMaxPages);
}

TEST_F(Gestures, TwoFingerLongPressAsksForThePanel)
{
    openPages(1);
    log.clear();
    messages.clear();
    ui::View* view = pages().currentPage()->webView();
    // The recognizer is found by its class name and kept, because the message sent later must
    // carry this same object.
    auto* press = [&]() -> ui::GestureRecognizer* {
        for (const auto& r : view->gestureRecognizers()) {
            if (r->className() == QLatin1String("UILongPressGestureRecognizer"))
                return r.get();
        }
        return nullptr;
    }();
    ASSERT_TRUE(press);
    // Two fingers held still for 1 s.
    ui::TouchFeed& feed = driver->feed();
    feed.downMany({ { 0, ui::Point(300, 400) }, { 1, ui::Point(360, 400) } });
    // Eleven steps of 0.1 s make 1.1 s, just over the second that the press needs. The fingers are
    // reported as held after each step.
    for (int i = 0; i < 11; ++i) {
        driver->wait(0.1);
        feed.hold();
    }
    feed.upMany({ 0, 1 });
    driver->wait(0.1);
    EXPECT_TRUE(log.contains(QStringLiteral("Rezud:Any.showHidePanel"))) << log.join(" ").toStdString();
    MessagePtr m = lastMessage(QStringLiteral("Any.showHidePanel"));
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->get<bool>(QStringLiteral("showOrHide")));
    EXPECT_EQ(m->get<ui::GestureRecognizer*>(QStringLiteral("para")), press);
}

// The store prompt: "No" opens nothing and keeps the link; "Yes" opens it once.
TEST_F(Gestures, StoreLinkPrompt)
{
    openPages(1);
    QStringList opened;
    // The opener is a shared slot, and this function refers to a local list.
    IWebViewAgent::externalOpener() = [&](const QString& url) { opened.push_back(url); };
    IWebViewAgent* agent = pages().currentPage();
    agent->openAppstoreLink(QStringLiteral("itms://app/1"));
    ASSERT_TRUE(agent->appstoreAlert());
    EXPECT_TRUE(agent->appstoreAlert()->isVisible());
    EXPECT_EQ(agent->appstoreAlert()->message(), QStringLiteral("AskOpenAppstoreLink"));
    EXPECT_EQ(agent->appstoreAlert()->buttonTitleAtIndex(0), QStringLiteral("No"));
    EXPECT_EQ(agent->appstoreAlert()->buttonTitleAtIndex(1), QStringLiteral("Yes"));
    // "No" must not use up the link, since the "Yes" on the same alert below still has to open it.
    // The second "Yes" then adds nothing, so the list holds one entry.
    agent->alertViewClickedButtonAtIndex(*agent->appstoreAlert(), 0);
    EXPECT_TRUE(opened.isEmpty());
    agent->alertViewClickedButtonAtIndex(*agent->appstoreAlert(), 1);
    agent->alertViewClickedButtonAtIndex(*agent->appstoreAlert(), 1);
    EXPECT_EQ(opened, QStringList({ "itms://app/1" }));
    // Emptied before the test returns, because the list the function writes to goes away with it.
    IWebViewAgent::externalOpener() = nullptr;
}

} // namespace
