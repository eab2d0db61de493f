#include "tests/port/PortTestSupport.h"

#include <gtest/gtest.h>

using namespace porttest;

namespace {

// A stand-in for the load command (11) of the loading part: counts its runs
// and frees a counted payload by its rule.
struct LoadStandIn {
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
    LoadStandIn()
        : m_entry { "loadStandIn", true, false, &LoadStandIn::run }
    {
        runs() = 0;
        m_previous = registerPortCommand(11, &m_entry);
    }
    ~LoadStandIn() { registerPortCommand(11, m_previous); }
    EngineCommandEntry m_entry;
    const EngineCommandEntry* m_previous;
};

class CloseInCallback : public PortTest {
protected:
    // Starts a script alert on the engine thread without waiting for it.
    void startAlert(CWebView* window, std::atomic<bool>& returned, const std::function<void()>& after = {})
    {
        WebCoreWorkerThread::globalWebCoreThread()->performOnThread([window, &returned, after] {
            window->page()->mainFrame()->evaluateJavaScript(QStringLiteral("alert('hello')"));
            if (after)
                after();
            returned = true;
            wakeMain();
        });
    }
};

} // namespace

TEST_F(CloseInCallback, AlertDuringWhichTheShellQueriesTheSameWindowFinishes)
{
    CWebView* window = open();
    ASSERT_TRUE(load(window, QStringLiteral("<p>x</p>")));
    bool engineCommandDone = false;
    wrapper.answer(wcmd::ScriptDialog, [&](ShellCommand&) { engineCommandDone = send(window, 72, 0); });
    bool alertReturned = false;
    onEngine([&] {
        window->page()->mainFrame()->evaluateJavaScript(QStringLiteral("alert('hello')"));
        alertReturned = true;
    });
    EXPECT_TRUE(engineCommandDone);
    EXPECT_TRUE(alertReturned);
    EXPECT_FALSE(window->isVisible()); // 72 ran inside the alert
    const std::vector<Received> seen = wrapper.received();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().id, wcmd::ScriptDialog);
    EXPECT_TRUE(seen.back().synchronous);
    EXPECT_EQ(seen.back().text, QStringLiteral("hello"));
}

TEST_F(CloseInCallback, ClosingInsideTheAlertCancelsItAndDeletesThePageAfterwards)
{
    LoadStandIn load11;
    CWebView* window = open();
    ASSERT_TRUE(load(window, QStringLiteral("<p>x</p>")));
    std::atomic<bool> pageGone { false }, goneWhenAlertReturned { true };
    std::atomic<bool> closedWhenAlertReturned { false }, lateSendNotSent { false };
    onEngine([&] { QObject::connect(window->page(), &QObject::destroyed, [&] { pageGone = true; wakeMain(); }); });

    wrapper.holdNext(wcmd::ScriptDialog);
    std::atomic<bool> alertReturned { false };
    startAlert(window, alertReturned, [&] {
        // Still inside the engine turn of the callback: closed, not yet deleted.
        goneWhenAlertReturned = pageGone.load();
        closedWhenAlertReturned = window->isClosed();
        // What a closed window would send is released, never delivered.
        window->events().tip(1);
        IntCell kept;
        lateSendNotSent = window->events().selectionMenu(kept) == CWebView::RoundTrip::NotSent;
    });
    ASSERT_TRUE(waitOnMain([&] { return wrapper.held() != nullptr; }));

    // During the alert: a load for the window waits, then the shell closes it.
    EngineCommandQueue::instance().post(command(window, 11, new CountedRecord));
    close(window);
    EXPECT_FALSE(CWebView::isLive(window));

    // The alert's wait returned at once although the shell still holds 99.
    ASSERT_TRUE(waitOnMain([&] { return alertReturned.load(); }));
    ASSERT_NE(wrapper.held(), nullptr);
    EXPECT_TRUE(closedWhenAlertReturned);
    EXPECT_FALSE(goneWhenAlertReturned); // the page outlived its callback
    EXPECT_TRUE(lateSendNotSent);
    ASSERT_TRUE(pumpMainUntil([&] { return pageGone.load(); }));

    // The held record is the bridge's: freed with its payload when the shell lets go.
    wrapper.finishHeld();

    EXPECT_EQ(LoadStandIn::runs(), 0);
    EXPECT_EQ(CountedRecord::live(), 0); // the held load's payload
    EXPECT_EQ(wrapper.count(wcmd::Tip), 0); // the late post
}

TEST_F(CloseInCallback, ALoadPostedDuringTheAlertRunsAfterIt)
{
    LoadStandIn load11;
    CWebView* window = open();
    ASSERT_TRUE(load(window, QStringLiteral("<p>x</p>")));
    wrapper.holdNext(wcmd::ScriptDialog);
    std::atomic<bool> alertReturned { false };
    std::atomic<int> runsWhenAlertReturned { -1 };
    startAlert(window, alertReturned, [&] { runsWhenAlertReturned = LoadStandIn::runs().load(); });
    ASSERT_TRUE(waitOnMain([&] { return wrapper.held() != nullptr; }));

    EngineCommandQueue::instance().post(command(window, 11, new CountedRecord));
    size_t held = 0;
    onEngine([&] { held = window->deferredCount(); }); // served inside the alert's wait
    EXPECT_EQ(held, 1u);
    EXPECT_EQ(LoadStandIn::runs(), 0);

    wrapper.finishHeld();
    ASSERT_TRUE(waitOnMain([&] { return alertReturned.load(); }));
    EXPECT_EQ(runsWhenAlertReturned.load(), 0);
    ASSERT_TRUE(pumpMainUntil([&] { return LoadStandIn::runs() == 1; }));
    onEngine([] {}); // the load counts while it runs; its payload goes when it ends
    EXPECT_EQ(CountedRecord::live(), 0);
}
