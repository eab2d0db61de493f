/*
 * Exercises a per-thread event loop: posted calls, timers, cancellable delayed calls, waits nested
 * inside a running call, and calls deferred to the outermost turn. The fixture swaps in a
 * simulated clock, so a timer becomes due when a case advances the clock and fires when the loop
 * is next served. The limits of runUntil count real time instead, which keeps a failing case from
 * hanging. Where another thread answers by posting to the main loop, the flag it sets there can be
 * a plain variable.
 */
#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/core/ThreadUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

using platform::Clock;
using platform::RunLoop;

namespace {

// Every case runs on the test clock so that timers move only when told.
class RunLoopTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::useTestClock(); }
    void TearDown() override
    {
        // Drop what a failed case left behind.
        loop().serveOnce();
        Clock::useRealClock();
    }
    RunLoop& loop() { return RunLoop::current(); }
    void drain() { loop().serveOnce(); }
};

} // namespace

// Order is checked per sender, not globally: calls of different threads may interleave, but each
// thread's 0 to 499 must arrive unbroken.
TEST_F(RunLoopTest, CallsPostedFromManyThreadsRunInOrderOnTheLoopThread)
{
    constexpr int threads = 4, perThread = 500;
    std::vector<std::vector<int>> seen(threads);
    std::atomic<int> ran { 0 };
    std::atomic<bool> wrongThread { false };
    RunLoop& main = loop();
    std::vector<std::thread> senders;
    for (int t = 0; t < threads; ++t) {
        senders.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                main.post([&, t, i] {
                    if (!main.isCurrent())
                        wrongThread = true;
                    // The vectors need no lock because these calls run on the loop's thread;
                    // wrongThread records it if they do not.
                    seen[t].push_back(i);
                    ++ran;
                });
            }
        });
    }
    EXPECT_TRUE(main.runUntil([&] { return ran == threads * perThread; }, 30));
    for (auto& s : senders)
        s.join();
    EXPECT_FALSE(wrongThread);
    for (auto& s : seen) {
        ASSERT_EQ(s.size(), size_t(perThread));
        for (int i = 0; i < perThread; ++i)
            ASSERT_EQ(s[i], i);
    }
}

TEST_F(RunLoopTest, OneShotAndRepeatingTimersFollowTheTestClock)
{
    std::vector<std::string> fired;
    loop().addOneShot(1.0, [&] { fired.push_back("once"); });
    RunLoop::TimerId every = loop().addTimer(0.5, 0.5, [&] { fired.push_back("tick"); });
    drain();
    EXPECT_TRUE(fired.empty());

    Clock::advance(0.5);
    drain();
    EXPECT_EQ(fired, (std::vector<std::string> { "tick" }));
    Clock::advance(0.5);
    drain();
    // At 1.0 s both timers are due, and the one-shot, added first, runs before the tick.
    EXPECT_EQ(fired, (std::vector<std::string> { "tick", "once", "tick" }));

    // A long jump fires a repeating timer once, not once per missed period.
    Clock::advance(5);
    // The jump from 1.0 to 6.0 passes ten periods of 0.5 s yet adds a single entry: 3 + 1 = 4.
    drain();
    EXPECT_EQ(fired.size(), 4u);
    loop().cancelTimer(every);
    Clock::advance(5);
    drain();
    EXPECT_EQ(fired.size(), 4u);
    EXPECT_EQ(loop().nextFireTime(), RunLoop::infinite);
}

TEST_F(RunLoopTest, DelayedCallsAreCancelledByTargetAndSelector)
{
    int a = 0, b = 0;
    std::vector<std::string> fired;
    loop().performAfter(&a, "save", 1, [&] { fired.push_back("a.save"); });
    loop().performAfter(&a, "load", 1, [&] { fired.push_back("a.load"); });
    loop().performAfter(&a, "flush", 1, [&] { fired.push_back("a.flush"); });
    loop().performAfter(&b, "save", 1, [&] { fired.push_back("b.save"); });
    // Target and name must both match: a.load and a.flush share the target, b.save shares the
    // name, and all three survive.
    loop().cancelPerforms(&a, "save");
    Clock::advance(1);
    drain();
    EXPECT_EQ(fired, (std::vector<std::string> { "a.load", "a.flush", "b.save" }));

    fired.clear();
    loop().performAfter(&a, "save", 1, [&] { fired.push_back("a.save"); });
    loop().performAfter(&a, "load", 1, [&] { fired.push_back("a.load"); });
    loop().performAfter(&b, "save", 1, [&] { fired.push_back("b.save"); });
    loop().cancelPerforms(&a); // every selector of the target
    Clock::advance(1);
    drain();
    EXPECT_EQ(fired, (std::vector<std::string> { "b.save" }));
}

TEST_F(RunLoopTest, NestedWaitKeepsServingCallsAndTimers)
{
    std::vector<std::string> order;
    bool answered = false, timerFired = false;
    loop().post([&] {
        order.push_back("outer start");
        loop().addOneShot(0.2, [&] {
            order.push_back("timer");
            timerFired = true;
        });
        loop().post([&] { order.push_back("inner call"); });
        // The outer call is blocked in runUntil while this thread works, so the timer and the
        // answer can get through only if the nested wait serves both.
        std::thread answerer([&] {
            // Time moves and the answer arrives from another thread.
            Clock::advance(0.2);
            RunLoop::main().post([&] { answered = true; });
        });
        EXPECT_TRUE(loop().runUntil([&] { return answered && timerFired; }, 30));
        answerer.join();
        order.push_back("outer end");
    });
    drain();
    EXPECT_EQ(order.front(), "outer start");
    EXPECT_EQ(order.back(), "outer end");
    EXPECT_NE(std::find(order.begin(), order.end(), "timer"), order.end());
    EXPECT_NE(std::find(order.begin(), order.end(), "inner call"), order.end());
}

TEST_F(RunLoopTest, RepeatingTimerIsNotReenteredByItsOwnNestedWait)
{
    int depth = 0, maxDepth = 0, fires = 0;
    RunLoop::TimerId id = loop().addTimer(1, 1, [&] {
        ++fires;
        maxDepth = std::max(maxDepth, ++depth);
        Clock::advance(1); // due again while still firing
        // The condition never holds, so this wait lasts its full 0.01 s and gives the overdue
        // timer a chance to re-enter; depth would then reach 2.
        loop().runUntil([] { return false; }, 0.01);
        --depth;
    });
    Clock::advance(1);
    // Waiting for a second fire shows that the timer recovers after its nested wait; the advance
    // made inside the first fire is what makes it due.
    loop().runUntil([&] { return fires >= 2; }, 30);
    loop().cancelTimer(id);
    EXPECT_EQ(maxDepth, 1);
}

TEST_F(RunLoopTest, WorkerLoopRunsUntilStoppedAndWakesForEachPost)
{
    std::shared_ptr<RunLoop> worker;
    std::atomic<bool> ready { false };
    std::atomic<pid_t> workerTid { 0 };
    std::thread thread([&] {
        worker = RunLoop::currentShared();
        workerTid = platform::currentThreadTid();
        // Set last, so that once the main thread sees it, the plain shared pointer and the thread
        // id are already written.
        ready = true;
        RunLoop::current().run();
    });
    while (!ready)
        std::this_thread::yield();
    EXPECT_FALSE(worker->isCurrent());
    EXPECT_NE(worker.get(), &RunLoop::main());

    std::atomic<pid_t> ranOn { 0 };
    bool done = false;
    worker->post([&] {
        ranOn = platform::currentThreadTid();
        // The main loop both runs this write and evaluates the condition that reads it, so done
        // need not be atomic.
        RunLoop::main().post([&] { done = true; });
    });
    EXPECT_TRUE(loop().runUntil([&] { return done; }, 30));
    EXPECT_EQ(ranOn, workerTid);
    EXPECT_FALSE(platform::isMainThread() && ranOn == platform::currentThreadTid());

    worker->stop();
    thread.join();
}

TEST_F(RunLoopTest, RunUntilGivesUpAfterItsRealTimeout)
{
    // The test clock stands still here, so only a timeout in real time can end the wait.
    EXPECT_FALSE(loop().runUntil([] { return false; }, 0.02));
}

TEST_F(RunLoopTest, WakeListenersHearPostsAndTimerChanges)
{
    int woken = 0;
    int id = loop().addWakeListener([&] { ++woken; });
    loop().post([] {});
    loop().addOneShot(1, [] {});
    loop().wakeUp();
    EXPECT_EQ(woken, 3);
    loop().removeWakeListener(id);
    loop().wakeUp();
    EXPECT_EQ(woken, 3);
    // Serves the empty post and the one-shot that the case queued, so neither is left on the loop.
    Clock::advance(1);
    drain();
}

TEST_F(RunLoopTest, DueTimersFireUnderASteadyStreamOfPosts)
{
    // Every call posts the next one, as a stream of chunks from another
    // thread would: the queue is never empty.
    bool streaming = true, timerFired = false;
    int calls = 0;
    std::function<void()> chunk = [&] {
        ++calls;
        if (streaming)
            loop().post(chunk);
    };
    loop().post(chunk);
    loop().addOneShot(0.5, [&] { timerFired = true; });
    Clock::advance(0.5);
    EXPECT_TRUE(loop().runUntil([&] { return timerFired; }, 10));
    EXPECT_GE(calls, 1);
    // Ends the chain. The chunk still queued captures these locals by reference, so it has to run
    // once more, without posting again, before the case returns.
    streaming = false;
    drain();
}

TEST_F(RunLoopTest, DeferredCallsWaitForTheOutermostTurnAndKeepTheirOrder)
{
    std::vector<std::string> order;
    loop().post([&] {
        order.push_back("event");
        loop().postDeferred([&] {
            order.push_back("first");
            // Posted inside a deferred call: after everything queued before.
            loop().postDeferred([&] { order.push_back("nested"); });
            // A wait inside a deferred call must not start the next one, which is why "first end"
            // comes before "second".
            loop().runUntil([] { return false; }, 0.001);
            order.push_back("first end");
        });
        loop().postDeferred([&] { order.push_back("second"); });
        loop().post([&] { order.push_back("plain"); });
        // A nested wait inside the event serves plain calls only.
        bool plainRan = false;
        loop().post([&] { plainRan = true; });
        EXPECT_TRUE(loop().runUntil([&] { return plainRan; }, 10));
        order.push_back("event end");
    });
    EXPECT_TRUE(loop().runUntil([&] { return order.size() == 7; }, 10));
    // The wait inside the event lets "plain" through and holds the deferred calls until the event
    // has ended; "nested", queued from inside "first", goes behind "second".
    EXPECT_EQ(order, (std::vector<std::string> { "event", "plain", "event end", "first", "first end", "second", "nested" }));
    EXPECT_EQ(loop().depth(), 0);
}
