#include "tests/port/PortTestSupport.h"

#include <gtest/gtest.h>

using namespace porttest;

namespace {

constexpr int kCountedId = 999;

void deleteCounted(void* payload)
{
    delete static_cast<CountedRecord*>(payload);
}

std::atomic<int> s_dialogFrees { 0 };

void countDialogFree(void* payload)
{
    ++s_dialogFrees;
    delete static_cast<DialogRecord*>(payload);
}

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
        : m_entry { "loadStandIn", true, false, PayloadRule::Freed, &LoadStandIn::run, &deleteCounted }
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
    void SetUp() override
    {
        PortTest::SetUp();
        ShellThread::registerPayloadFree(kCountedId, &deleteCounted);
        ShellThread::registerPayloadFree(wcmd::ScriptDialog, &countDialogFree);
        s_dialogFrees = 0;
    }
    void TearDown() override
    {
        registerWindowCommandPayloads(); // the table's own rule for 99 again
        PortTest::TearDown();
    }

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
    EXPECT_EQ(s_dialogFrees.load(), 0); // the sender freed its own record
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
        window->postCommand(kCountedId, new CountedRecord);
        CountedRecord kept;
        lateSendNotSent = window->sendCommandSync(kCountedId, &kept) == CWebView::RoundTrip::NotSent;
    });
    ASSERT_TRUE(waitOnMain([&] { return wrapper.held() != nullptr; }));

    // During the alert: a load for the window waits, then the shell closes it.
    post(window, 11, intptr_t(new CountedRecord));
    close(window);
    EXPECT_FALSE(CWebView::isLive(window));

    // The alert's wait returned at once although the shell still holds 99.
    ASSERT_TRUE(waitOnMain([&] { return alertReturned.load(); }));
    ASSERT_NE(wrapper.held(), nullptr);
    EXPECT_TRUE(closedWhenAlertReturned);
    EXPECT_FALSE(goneWhenAlertReturned); // the page outlived its callback
    EXPECT_TRUE(lateSendNotSent);
    ASSERT_TRUE(pumpMainUntil([&] { return pageGone.load(); }));

    // The held record is the bridge's: freed once, when the shell lets go.
    EXPECT_EQ(s_dialogFrees.load(), 0);
    wrapper.finishHeld();
    EXPECT_EQ(s_dialogFrees.load(), 1);

    EXPECT_EQ(LoadStandIn::runs(), 0);
    EXPECT_EQ(CountedRecord::live(), 0); // the held load's payload and the late post
    EXPECT_EQ(wrapper.count(kCountedId), 0);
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

    post(window, 11, intptr_t(new CountedRecord));
    size_t held = 0;
    onEngine([&] { held = window->deferredCount(); }); // served inside the alert's wait
    EXPECT_EQ(held, 1u);
    EXPECT_EQ(LoadStandIn::runs(), 0);

    wrapper.finishHeld();
    ASSERT_TRUE(waitOnMain([&] { return alertReturned.load(); }));
    EXPECT_EQ(runsWhenAlertReturned.load(), 0);
    ASSERT_TRUE(pumpMainUntil([&] { return LoadStandIn::runs() == 1; }));
    EXPECT_EQ(CountedRecord::live(), 0);
    EXPECT_EQ(s_dialogFrees.load(), 0); // answered: the sender freed it
}
