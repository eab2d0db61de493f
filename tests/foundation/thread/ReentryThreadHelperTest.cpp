/*
 * Checks that a thread waiting for another thread's answer goes on serving what is sent to it
 * meanwhile. callSync gives the calling thread's helper a CallCmd and the receiver's helper, and
 * returns once the command is finished; on the receiver, processSyncCmd runs the stored function.
 * Two tests build a helper by hand over a plain function, so that wake-ups can be run inline or
 * counted. Functions capture test locals by reference, so each test waits for its calls before
 * those locals go.
 */
#include "foundation/thread/ReentryThread.h"
#include "foundation/thread/ReentryThreadHelper.h"
#include "foundation/thread/ShellThread.h"
#include "platform/core/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace {

// A command that runs a function on the receiving thread.
class CallCmd : public ReentryThreadCmd {
public:
    explicit CallCmd(std::function<void(CallCmd&)> call)
        : call(std::move(call))
    {
    }
    std::function<void(CallCmd&)> call;
};

class CallingThread : public ReentryThread {
public:
    CallingThread()
        : ReentryThread("test-reentry")
    {
    }
    void processSyncCmd(const ReentryThreadCmdPtr& command) override
    {
        // The cast is unchecked, so a CallingThread may only be sent CallCmd objects.
        auto* c = static_cast<CallCmd*>(command.get());
        c->call(*c);
    }
};

// Sends a CallCmd from the calling thread to `receiver` and waits re-entrantly.
void callSync(ReentryThreadHelper* receiver, std::function<void(CallCmd&)> call)
{
    auto command = std::make_shared<CallCmd>(std::move(call));
    // The calling thread needs a helper of its own: on a plain std::thread this lookup gives null.
    ReentryThreadHelper::currentThreadReentryHelper()->reentryHandleCommand(command, receiver);
}

} // namespace

TEST(ReentryThreadHelper, PlainThreadHasNoHelperAndTheMainThreadHasTheBridges)
{
    EXPECT_EQ(ReentryThreadHelper::currentThreadReentryHelper(), ShellThread::instance().reentryHelper());
    // Starts non-null, so the null check below can only pass if the thread really stored its
    // result.
    ReentryThreadHelper* seen = reinterpret_cast<ReentryThreadHelper*>(1);
    std::thread([&] { seen = ReentryThreadHelper::currentThreadReentryHelper(); }).join();
    EXPECT_EQ(seen, nullptr);
    CallingThread thread;
    thread.start();
    std::promise<ReentryThreadHelper*> onThread;
    thread.performOnThread([&] { onThread.set_value(ReentryThreadHelper::currentThreadReentryHelper()); });
    EXPECT_EQ(onThread.get_future().get(), thread.getReentryHelper());
}

TEST(ReentryThreadHelper, NestedCallsBetweenTwoThreadsComplete)
{
    CallingThread a, b;
    a.start();
    b.start();
    std::vector<std::string> trail;
    std::mutex trailMutex;
    auto note = [&](const char* s) {
        std::lock_guard<std::mutex> lock(trailMutex);
        trail.push_back(s);
    };
    std::promise<void> done;
    a.performOnThread([&] {
        // Thread a waits here while b calls back into it, and b in turn waits while a calls b
        // again. Each call can only run inside the other thread's wait, so a wait that served
        // nothing would deadlock and run into the 30 second guard below.
        callSync(b.getReentryHelper(), [&](CallCmd&) {
            note("b1");
            callSync(a.getReentryHelper(), [&](CallCmd&) {
                note("a1");
                callSync(b.getReentryHelper(), [&](CallCmd&) { note("b2"); });
                note("a1 end");
            });
            note("b1 end");
        });
        done.set_value();
    });
    ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(trail, (std::vector<std::string> { "b1", "a1", "b2", "a1 end", "b1 end" }));
}

TEST(ReentryThreadHelper, AsyncResponseKeepsTheSenderWaitingAndServingUntilFinished)
{
    CallingThread receiver;
    receiver.start();
    ReentryThreadCmdPtr parked;
    std::promise<void> parkedSet;
    std::atomic<bool> served { false }, returned { false };
    CallingThread sender;
    sender.start();
    std::promise<void> done;
    sender.performOnThread([&] {
        callSync(receiver.getReentryHelper(), [&](CallCmd& c) {
            // With this flag set, returning from the function does not finish the command, so the
            // sender stays inside callSync until finished() is called on it.
            c.setAsyncResponse(true); // answered later
            parked = c.shared_from_this();
            parkedSet.set_value();
        });
        returned = true;
        done.set_value();
    });
    // The waiting sender still runs what its receiver sends it.
    std::promise<void> inner;
    // Once this passes, the sender's command has reached the receiver and is still unanswered, so
    // the next call meets a waiting sender.
    parkedSet.get_future().wait();
    receiver.performOnThread([&] {
        callSync(sender.getReentryHelper(), [&](CallCmd&) { served = true; });
        EXPECT_FALSE(returned);
        inner.set_value();
    });
    inner.get_future().wait();
    EXPECT_TRUE(served);
    EXPECT_FALSE(returned);
    // The nested call has already completed without ending the outer wait; only this answer
    // releases the sender.
    receiver.performOnThread([&] { parked->finished(); });
    ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(returned);
}

TEST(ReentryThreadHelper, AnswerFinishedBeforeTheWaitIsFoundAtOnce)
{
    // Receiver runs the command inline inside postReentryCommand's wake-up.
    struct Inline : IReentryDelegate {
        void processSyncCmd(const ReentryThreadCmdPtr&) override {}
    } delegate;
    // Performs the wake-up on the posting thread itself, so the sender's command is handled before
    // the post returns and the answer exists before any wait begins.
    ReentryThreadHelper receiver([&](std::function<void()> call) { call(); }, &delegate);
    CallingThread sender;
    sender.start();
    std::promise<uint64_t> waits;
    sender.performOnThread([&] {
        ReentryThreadHelper* own = ReentryThreadHelper::currentThreadReentryHelper();
        const uint64_t before = own->waitCount();
        own->reentryHandleCommand(std::make_shared<CallCmd>([](CallCmd&) {}), &receiver);
        waits.set_value(own->waitCount() - before);
    });
    // Found before the first pass: the wait never waited on its condition.
    EXPECT_EQ(waits.get_future().get(), 0u);
}

TEST(ReentryThreadHelper, NotifyIfNeedSendsAtMostThreeWakeUpsUntilServed)
{
    std::vector<std::function<void()>> performed;
    struct Nothing : IReentryDelegate {
        int runs = 0;
        void processSyncCmd(const ReentryThreadCmdPtr&) override { ++runs; }
    } delegate;
    // Wake-ups are only stored, not run, so the command stays queued and they can be counted: one
    // from the post, then three from five notifyIfNeed calls, four in all.
    ReentryThreadHelper helper([&](std::function<void()> call) { performed.push_back(std::move(call)); }, &delegate);

    helper.notifyIfNeed();
    EXPECT_TRUE(performed.empty());

    helper.postReentryCommand(std::make_shared<CallCmd>([](CallCmd&) {}));
    EXPECT_EQ(performed.size(), 1u); // the post's own wake-up
    for (int i = 0; i < 5; ++i)
        helper.notifyIfNeed();
    EXPECT_EQ(performed.size(), 4u);
    EXPECT_EQ(helper.notifyCount(), 3);

    // Running one stored wake-up empties the queue and sets the count back to 0, so the later
    // notifyIfNeed adds nothing and the total stays at 4.
    performed.front()(); // the thread runs post_handleCurCommandWithReceiver
    EXPECT_EQ(delegate.runs, 1);
    EXPECT_EQ(helper.notifyCount(), 0);
    EXPECT_EQ(helper.queuedCount(), 0u);
    helper.notifyIfNeed();
    EXPECT_EQ(performed.size(), 4u);
}

TEST(ReentryThreadHelper, WaitingMainThreadKeepsServingItsLoopAndTimers)
{
    CallingThread receiver;
    receiver.start();
    std::atomic<bool> posted { false }, timer { false };
    std::promise<void> go;
    std::shared_future<void> started = go.get_future().share();
    auto command = std::make_shared<CallCmd>([&](CallCmd&) {
        started.wait();
        // Answers only after the main thread has run the call and the timer.
        while (!(posted && timer))
            std::this_thread::yield();
    });
    // Both are queued on the main loop before the main thread starts to wait. The receiver answers
    // only when both have run, so the wait itself has to serve the loop and its timers or it would
    // not end.
    platform::RunLoop::main().post([&] { posted = true; });
    platform::RunLoop::main().addOneShot(0.01, [&] { timer = true; });
    go.set_value();
    ShellThread::instance().reentryHelper()->reentryHandleCommand(command, receiver.getReentryHelper());
    EXPECT_TRUE(posted);
    EXPECT_TRUE(timer);
}
