/*
 * Checks the traffic between a window and its handler: commands go in by number through send() or
 * the engine queue, and posts come back to the fake wrapper. A typical test clears the wrapper,
 * acts, calls settle() so that late posts arrive, and compares the ids in order. The tests also
 * cover a window's lifetime, from before command 20 creates its pages to after command 4 destroys
 * it, and windows built with no handler.
 */
#include "tests/port/PortTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace porttest;

namespace {

class WindowChannel : public PortTest {
};

// A stand-in for an engine command of a later part, counting its runs.
struct CountingCommand {
    // Static because run() has no instance to count in, and atomic because the command runs on the
    // engine side while the test reads the number.
    static std::atomic<int>& runs()
    {
        static std::atomic<int> n { 0 };
        return n;
    }
    static int run(EngineCommand&)
    {
        ++runs();
        return 1;
    }
    // Registers the address of its own m_entry, so the object must stay alive as long as the
    // registration does. The shared count restarts at zero here, which means two of these alive at
    // once would mix their runs.
    explicit CountingCommand(uint32_t type)
        : m_type(type)
        , m_entry { "counting", true, false, &CountingCommand::run }
    {
        runs() = 0;
        m_previous = registerPortCommand(type, &m_entry);
    }
    // Puts back whatever entry was registered before. Objects for the same type must therefore go
    // in reverse order of creation, as locals do.
    ~CountingCommand() { registerPortCommand(m_type, m_previous); }
    uint32_t m_type;
    EngineCommandEntry m_entry;
    const EngineCommandEntry* m_previous;
};

} // namespace

// Sends commands to a window opened without its page, then sends 20 twice. The second 20 must
// leave both page pointers as they were.
TEST_F(WindowChannel, PageCreationRunsOnceAndOtherCommandsWaitForIt)
{
    CWebView* window = open(&wrapper, false);
    // Before 20 these change nothing and post nothing.
    EXPECT_TRUE(send(window, 39, 0xff));
    // send() still returns true for a command that has no effect here, so the checks below look at
    // the window's state and not at the result.
    EXPECT_TRUE(send(window, 72, 0));
    EXPECT_TRUE(send(window, 82, 1));
    EXPECT_EQ(window->page(), nullptr);
    EXPECT_FALSE(window->isActive());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(wrapper.received().empty());

    EXPECT_TRUE(send(window, 20));
    WebPageVq* page = window->page();
    WebPageVq* companion = window->companionPage();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(companion, nullptr);
    EXPECT_EQ(CWebView::windowForPage(page), window);
    EXPECT_EQ(CWebView::windowForPage(companion), window);
    // Starts at -1 so that the 0 checked below must have been read from the companion's history,
    // which is set to keep no items.
    int historyItems = -1;
    onEngine([&] { historyItems = companion->history()->maximumItemCount(); });
    EXPECT_EQ(historyItems, 0);

    EXPECT_TRUE(send(window, 20));
    EXPECT_EQ(window->page(), page);
    EXPECT_EQ(window->companionPage(), companion);
}

TEST_F(WindowChannel, ActivationPostsPageAndDocumentModes)
{
    CWebView* window = open();
    wrapper.clear();
    send(window, 82, 1);
    settle();
    const std::vector<Received> seen = wrapper.received();
    // Asserted, not just expected, because the lines below index both elements.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].id, wcmd::PageMode);
    EXPECT_EQ(seen[0].value, 0);
    EXPECT_EQ(seen[1].id, wcmd::DocumentMode);
    EXPECT_EQ(seen[1].value, 10);
    EXPECT_TRUE(window->isActive());

    // Deactivating posts neither.
    wrapper.clear();
    send(window, 82, 0);
    settle();
    EXPECT_TRUE(wrapper.received().empty());
}

TEST_F(WindowChannel, CommandsQueuedBehindTheDestroyDoNotRun)
{
    // Takes over command 11 until the end of the test, so the number of runs shows whether a
    // queued 11 reached its handler.
    CountingCommand load(11);
    CWebView* window = open();
    // The window's own 11 runs while it lives.
    send(window, 11);
    EXPECT_EQ(CountingCommand::runs(), 1);

    // Both commands are built while the window is still live and posted back to back, which puts
    // the 11 behind the destroy in the queue.
    auto* destroy = command(window, 4);
    auto* late = command(window, 11, new CountedRecord);
    EngineCommandQueue::instance().post(destroy);
    EngineCommandQueue::instance().post(late);
    // An empty task used as a barrier: the test relies on it coming back after the two commands
    // above have been taken from the queue.
    onEngine([] {});
    EXPECT_EQ(CountingCommand::runs(), 1);
    EXPECT_FALSE(CWebView::isLive(window));
    // The dropped command's payload went with it.
    EXPECT_EQ(CountedRecord::live(), 0);
    close(window); // no longer live: nothing runs
}

// The page is created first, so the refusal comes from the null handler and not from a missing
// page. posted starts true so that false has to come from the call.
TEST_F(WindowChannel, WithoutAHandlerPostCommandKeepsNothing)
{
    auto* window = new CWebView(nullptr, settings.get());
    send(window, 20);
    bool posted = true;
    onEngine([&] { posted = window->events().contextMenu(ContextMenuRecord {}); });
    EXPECT_FALSE(posted);
    close(window);
}

TEST_F(WindowChannel, ViewStateNotifications)
{
    CWebView* window = open();
    ASSERT_TRUE(load(window, QStringLiteral("<p>x</p>"), QUrl(QStringLiteral("http://example.test/page"))));
    settle(); // what the load posted arrives before the rows count
    // A layout's size notice comes a turn after it, and the page's first
    // layout may still be due: one made now, with a size of its own, is the
    // last, and its notice is awaited before the rows count.
    wrapper.clear();
    // Reading offsetHeight makes the engine lay the page out inside the script, at the new height
    // of 3000px, instead of at some later turn.
    onEngine([&] { window->page()->mainFrame()->evaluateJavaScript(QStringLiteral("document.body.style.height = '3000px'; document.body.offsetHeight")); });
    ASSERT_TRUE(pumpMainUntil([&] {
        const std::vector<int> ids = wrapper.ids();
        return std::find(ids.begin(), ids.end(), int(wcmd::ContentSizeChanged)) != ids.end();
    }));
    settle();
    // Type, flag and the exact ids in posting order. Type 12 appears twice because the main frame
    // view flag decides it: the size notice goes out with the flag off and nothing does with it
    // on. An empty list means the type posts nothing, as for the unknown 99.
    const struct {
        int type;
        bool frameViewFlag;
        std::vector<int> ids;
    } rows[] = {
        { 1, false, { wcmd::CurrentAddress, wcmd::PageShown } },
        { 2, false, {} },
        { 3, false, { wcmd::BackForwardChanged, wcmd::ContentSizeChanged } },
        { 4, false, { wcmd::ThemeNoticeD } },
        { 5, false, { wcmd::ThemeNoticeE } },
        { 6, false, { wcmd::WaitingFontWanted } },
        { 7, false, { wcmd::ThemeNoticeC } },
        { 9, false, { wcmd::ThemeNoticeA } },
        { 12, false, { wcmd::ContentSizeChanged } },
        { 12, true, {} },
        { 13, false, { wcmd::ThemeNoticeB } },
        { 15, false, { wcmd::FreeCopyMenuSizeWanted } },
        { 99, false, {} },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        wrapper.clear();
        onEngine([&] {
            // Set again for each row, so the true of the second 12 does not carry over into the
            // rows after it.
            window->setMainFrameViewFlag(row.frameViewFlag);
            window->notifyViewState(row.type);
        });
        settle();
        EXPECT_EQ(wrapper.ids(), row.ids);
        if (row.type == 1) {
            EXPECT_EQ(wrapper.received()[0].text, QStringLiteral("http://example.test/page"));
        }
        if (row.type == 3) {
            EXPECT_EQ(wrapper.received()[0].value, 0);
        }
    }
}

TEST_F(WindowChannel, ContextMenuRequestWithoutAFocusedFrameIsAtTheOrigin)
{
    CWebView* window = open();
    wrapper.clear();
    // Three requests but two posts: the one of type 12 is dropped, so seen[1] below belongs to the
    // last request. The position is stored between them, which is why the first reports 0,0 and
    // the last 30,40.
    onEngine([&] {
        window->postMenuRequest(new CWebView::MenuRequest { wcmd::ContextMenu, nullptr });
        window->postMenuRequest(new CWebView::MenuRequest { 12, nullptr }); // not a menu: nothing
        window->setFocusedFrameMousePosition(true, QPoint(30, 40));
        window->postMenuRequest(new CWebView::MenuRequest { wcmd::ContextMenu, nullptr });
    });
    settle();
    const std::vector<Received> seen = wrapper.received();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, QStringLiteral("0,0"));
    EXPECT_EQ(seen[1].text, QStringLiteral("30,40"));
}

TEST_F(WindowChannel, SynchronousSendOfAWindowWithoutAHandlerIsNotSent)
{
    auto* window = new CWebView(nullptr, settings.get());
    send(window, 20);
    IntCell payload;
    // Starts as Answered, so NotSent can only come from the call.
    CWebView::RoundTrip result = CWebView::RoundTrip::Answered;
    onEngine([&] { result = window->events().selectionMenu(payload); });
    EXPECT_EQ(result, CWebView::RoundTrip::NotSent);
    close(window);
}

TEST_F(WindowChannel, PictureImageAndWaitingAnimationLiveFromPageCreationToTheDestroy)
{
    FakeImageFactory factory;
    // Installed before the window is opened, and declared after the factory so that it is removed
    // before the factory is destroyed.
    ScopedImageFactory scoped(&factory);
    CWebView* window = open(&wrapper, false);
    EXPECT_EQ(factory.log.imagesMade.load(), 0); // nothing before the page
    // The second 20 must make neither another image nor another animation, so both totals stay at
    // 1.
    send(window, 20);
    send(window, 20);
    EXPECT_EQ(factory.log.imagesMade.load(), 1);
    EXPECT_EQ(factory.log.animationsMade.load(), 1);
    EXPECT_NE(window->pictureImage(), nullptr);
    // The theme colours repaint the view through the picture image.
    {
        // The list is guarded by the log's mutex. Clearing it here leaves the repaint caused by 79
        // as the one entry counted below.
        std::lock_guard<std::mutex> lock(factory.log.mutex);
        factory.log.invalidated.clear();
    }
    send(window, 79);
    {
        std::lock_guard<std::mutex> lock(factory.log.mutex);
        EXPECT_EQ(factory.log.invalidated.size(), 1u);
    }
    // Closed before the counts are read: these are the objects still alive, unlike imagesMade and
    // animationsMade, which count creations.
    close(window);
    EXPECT_EQ(factory.log.images.load(), 0);
    EXPECT_EQ(factory.log.animations.load(), 0);
}

TEST_F(WindowChannel, ThemeColoursPostTheViewStatesInOrder)
{
    CWebView* window = open();
    wrapper.clear();
    send(window, 79);
    settle();
    // In the type numbers of the ViewStateNotifications rows this is 9, 13, 7, 4, 15, 5, 6. The
    // comparison is of whole lists, so a changed order fails as well as a missing notice.
    const std::vector<int> expected { wcmd::ThemeNoticeA, wcmd::ThemeNoticeB, wcmd::ThemeNoticeC, wcmd::ThemeNoticeD,
        wcmd::FreeCopyMenuSizeWanted, wcmd::ThemeNoticeE, wcmd::WaitingFontWanted };
    EXPECT_EQ(wrapper.ids(), expected);
}
