#include "tests/foundation/thread/ThreadTestSupport.h"

#include "foundation/thread/ReentryThread.h"
#include "foundation/thread/ThreadTimers.h"
#include "foundation/thread/Timer.h"
#include "platform/core/Clock.h"
#include "platform/core/ThreadUtil.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <future>

using namespace threadtest;
using platform::Clock;

namespace {

struct Counter {
    int fires = 0;
    pid_t thread = 0;
    std::function<void()> onFire;
    void fired(Timer<Counter>*)
    {
        ++fires;
        thread = platform::currentThreadTid();
        if (onFire)
            onFire();
    }
};

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::useTestClock(); }
    void TearDown() override
    {
        platform::RunLoop::main().serveOnce();
        Clock::useRealClock();
    }
    void tick() { platform::RunLoop::main().serveOnce(); }
};

} // namespace

TEST_F(TimerTest, OneShotRepeatingAndRestartOnTheMainThread)
{
    Counter once, every;
    Timer<Counter> a(&once, &Counter::fired), b(&every, &Counter::fired);
    a.startOneShot(1);
    b.startRepeating(0.5);
    EXPECT_TRUE(a.isActive());
    EXPECT_DOUBLE_EQ(a.nextFireInterval(), 1);
    tick();
    EXPECT_EQ(once.fires + every.fires, 0);

    Clock::advance(0.5);
    tick();
    EXPECT_EQ(every.fires, 1);
    // A restart replaces the pending fire.
    a.startOneShot(1);
    Clock::advance(0.5);
    tick();
    EXPECT_EQ(once.fires, 0);
    EXPECT_EQ(every.fires, 2);
    Clock::advance(0.5);
    tick();
    EXPECT_EQ(once.fires, 1);
    EXPECT_FALSE(a.isActive());
    EXPECT_EQ(once.thread, platform::currentThreadTid());

    b.stop();
    Clock::advance(5);
    tick();
    EXPECT_EQ(every.fires, 3);
    EXPECT_EQ(ThreadTimers::current().activeCount(), 0u);
}

TEST_F(TimerTest, PastFireTimeFiresOnTheNextPass)
{
    Counter c;
    Timer<Counter> t(&c, &Counter::fired);
    t.startOneShot(-3);
    tick();
    EXPECT_EQ(c.fires, 1);
}

TEST_F(TimerTest, TickStopsAfterItsBudgetAndLeavesTheRestForTheNextTick)
{
    std::vector<std::string> events;
    std::vector<std::unique_ptr<Counter>> counters;
    std::vector<std::unique_ptr<Timer<Counter>>> timers;
    for (int i = 0; i < 5; ++i) {
        auto c = std::make_unique<Counter>();
        c->onFire = [&events, i] {
            events.push_back("fire " + std::to_string(i));
            // Each timer takes 0.1 s; a posted call marks the end of the tick.
            platform::RunLoop::main().post([&events] { events.push_back("between"); });
            Clock::advance(0.1);
        };
        timers.push_back(std::make_unique<Timer<Counter>>(c.get(), &Counter::fired));
        counters.push_back(std::move(c));
        timers.back()->startOneShot(1);
    }
    Clock::advance(1);
    EXPECT_TRUE(pumpUntil([&] { return counters[4]->fires == 1 && events.back() == "between"; }));
    std::vector<std::string> expected { "fire 0", "fire 1", "between", "between", "fire 2", "fire 3", "between", "between", "fire 4", "between" };
    EXPECT_EQ(events, expected);
}

TEST_F(TimerTest, TimersFireOnTheThreadThatCreatedThem)
{
    Counter onEngine, onWorker;
    onEngine.onFire = onWorker.onFire = [] { wakeMain(); };
    std::unique_ptr<Timer<Counter>> engineTimer, workerTimer;
    engine()->performSync([&] {
        engineTimer = std::make_unique<Timer<Counter>>(&onEngine, &Counter::fired);
        engineTimer->startOneShot(2);
    });
    ReentryThread worker("timer-worker");
    worker.start();
    std::promise<pid_t> workerTid;
    worker.performOnThread([&] {
        workerTimer = std::make_unique<Timer<Counter>>(&onWorker, &Counter::fired);
        workerTimer->startOneShot(2);
        workerTid.set_value(platform::currentThreadTid());
    });
    pid_t workerId = workerTid.get_future().get();
    std::atomic<int> engineFires { 0 };
    Clock::advance(2);
    // Both loops wake on the advance; ask each thread for its count.
    EXPECT_TRUE(pumpUntil([&] {
        int fires = 0;
        engine()->performSync([&] { fires = onEngine.fires; });
        engineFires = fires;
        return fires == 1;
    }));
    // A posted question may be served before the due timer: ask until it fired.
    EXPECT_TRUE(pumpUntil([&] {
        std::promise<int> fires;
        worker.performOnThread([&] { fires.set_value(onWorker.fires); });
        return fires.get_future().get() == 1;
    }));
    EXPECT_EQ(onWorker.thread, workerId);
    pid_t engineTid = 0;
    engine()->performSync([&] {
        engineTid = platform::currentThreadTid();
        engineTimer.reset();
    });
    EXPECT_EQ(onEngine.thread, engineTid);
    worker.performOnThread([&] { workerTimer.reset(); });
    worker.stop();
}

// A nested wait on the engine thread (an event loop pass that may block) moves
// the test clock itself: the due timer fires from the engine's inbox, and that
// fire must end the pass, so the wait sees it at once and not only when its
// guard or some other event wakes the loop.
TEST_F(TimerTest, AnAdvanceInsideANestedWaitOnTheEngineEndsThatWait)
{
    engine()->performSync([] {
        Counter c;
        Timer<Counter> t(&c, &Counter::fired);
        t.startOneShot(1);
        bool guardExpired = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] { guardExpired = true; });
        guard.start(10000);
        Clock::advance(1);
        while (c.fires == 0 && !guardExpired)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        EXPECT_EQ(c.fires, 1);
        EXPECT_FALSE(guardExpired) << "the fire did not end the loop pass";
    });
}
