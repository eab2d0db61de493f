#include "tests/foundation/thread/ThreadTestSupport.h"

#include "foundation/thread/IThreadCmdHandler.h"
#include "foundation/thread/ReentryThread.h"
#include "foundation/thread/ShellThread.h"
#include "platform/core/ThreadUtil.h"

#include <random>
#include <thread>

using namespace threadtest;

namespace {

// Runs the function carried as payload; the main thread's end of the tests.
class CallHandler : public IThreadCmdHandler {
public:
    bool handle(ShellCommand* command) override
    {
        if (auto* call = command->payloadAs<std::function<void()>>())
            (*call)();
        return true;
    }
};

ShellCommand* shellCall(IThreadCmdHandler* handler, std::function<void()> call)
{
    auto* record = new ShellCommand;
    record->type = 200;
    record->handler = handler;
    record->payload = Payload::of(std::move(call));
    return record;
}

// Engine type 2 runs the function in its payload on the engine thread.
int runCall(EngineCommand& c)
{
    (*c.payloadAs<std::function<void()>>())();
    return 1;
}
const EngineCommandEntry callEntry { "test call", false, true, runCall };

EngineCommand* engineCall(std::function<void()> call)
{
    EngineCommand* record = makeCommand(2);
    record->payload = Payload::of(std::move(call));
    return record;
}

class CrossThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine();
        m_previous = EngineCommandTable::registerType(2, &callEntry);
        ShellThread::instance().registerHandler(&handler);
    }
    void TearDown() override
    {
        ShellThread::instance().unregisterHandler(&handler);
        EngineCommandTable::registerType(2, m_previous);
    }
    CallHandler handler;
    const EngineCommandEntry* m_previous = nullptr;
};

} // namespace

TEST_F(CrossThreadTest, NestedSyncCallsMainEngineMainEngineComplete)
{
    std::vector<std::string> trail;
    EngineCommandQueue& queue = EngineCommandQueue::instance();
    EXPECT_TRUE(queue.sendSync(engineCall([&] {
        trail.push_back("engine 1");
        EXPECT_TRUE(ShellThread::instance().sendSync(shellCall(&handler, [&] {
            trail.push_back("main");
            EXPECT_TRUE(platform::isMainThread());
            EXPECT_TRUE(queue.sendSync(engineCall([&] { trail.push_back("engine 2"); })));
        })));
        trail.push_back("engine 1 end");
    })));
    EXPECT_EQ(trail, (std::vector<std::string> { "engine 1", "main", "engine 2", "engine 1 end" }));
}

TEST_F(CrossThreadTest, AsyncShellResponseKeepsTheEngineWaitingUntilFinished)
{
    // A handler that answers later, as a modal box does.
    struct LaterHandler : IThreadCmdHandler {
        MainCommand* parked = nullptr;
        bool handle(ShellCommand* command) override
        {
            command->wrapper->setAsyncResponse(true);
            parked = command->wrapper;
            return true;
        }
    } later;
    ShellThread::instance().registerHandler(&later);
    auto* record = new ShellCommand;
    record->type = 201;
    record->handler = &later;
    std::atomic<bool> returned { false };
    engine()->performOnThread([&] {
        ShellThread::instance().sendSync(record);
        returned = true;
        wakeMain();
    });
    EXPECT_TRUE(pumpUntil([&] { return later.parked != nullptr; }));
    std::shared_ptr<ReentryThreadCmd> keep = later.parked->shared_from_this();
    // The engine keeps serving main's commands while it waits.
    bool served = false;
    EXPECT_TRUE(EngineCommandQueue::instance().sendSync(engineCall([&] { served = true; })));
    EXPECT_TRUE(served);
    EXPECT_FALSE(returned);
    keep->finished();
    EXPECT_TRUE(pumpUntil([&] { return returned.load(); }));
    ShellThread::instance().unregisterHandler(&later);
}

// Four threads (main, engine and two re-entry threads) exchange 10,000 mixed
// posts and synchronous sends in both directions.
TEST_F(CrossThreadTest, StressOfMixedSendsEndsWithoutDeadlockOrLeak)
{
    constexpr int perWorker = 5000;
    std::atomic<int> engineRuns { 0 }, mainRuns { 0 }, workersDone { 0 };
    std::atomic<int> expectedEngine { 0 }, expectedMain { 0 };
    EngineCommandQueue& queue = EngineCommandQueue::instance();
    CallHandler* h = &handler;
    // Every payload holds a copy: once all are freed only this one is left.
    auto token = std::make_shared<int>(0);
    // Counted on any thread; the waiting main thread looks again each time.
    auto bump = [](std::atomic<int>& counter) {
        ++counter;
        wakeMain();
    };

    auto work = [&](unsigned seed) {
        std::mt19937 random(seed);
        for (int i = 0; i < perWorker; ++i) {
            switch (random() % 5) {
            case 0:
                ++expectedEngine;
                queue.post(engineCall([&, bump, token] { bump(engineRuns); }));
                break;
            case 1:
                ++expectedEngine;
                queue.sendSync(engineCall([&, bump, token] { bump(engineRuns); }));
                break;
            case 2: // engine calls back to main synchronously
                expectedEngine += 1;
                expectedMain += 1;
                queue.sendSync(engineCall([&, h, bump, token] {
                    bump(engineRuns);
                    ShellThread::instance().sendSync(shellCall(h, [&, bump, token] { bump(mainRuns); }));
                }));
                break;
            case 3: // main calls into the engine synchronously while serving
                expectedEngine += 1;
                expectedMain += 1;
                ShellThread::instance().post(shellCall(h, [&, bump, token] {
                    bump(mainRuns);
                    queue.sendSync(engineCall([&, bump, token] { bump(engineRuns); }));
                }));
                break;
            default:
                ++expectedMain;
                ShellThread::instance().sendSync(shellCall(h, [&, bump, token] { bump(mainRuns); }));
                break;
            }
        }
        bump(workersDone);
    };

    ReentryThread a("stress-a"), b("stress-b");
    a.start();
    b.start();
    a.performOnThread([&] { work(1); });
    b.performOnThread([&] { work(2); });
    EXPECT_TRUE(pumpUntil([&] {
        return workersDone == 2 && engineRuns == expectedEngine && mainRuns == expectedMain;
    }, 120));
    EXPECT_EQ(engineRuns, expectedEngine);
    EXPECT_EQ(mainRuns, expectedMain);
    a.stop();
    b.stop();
    engine()->performSync([] {}); // the engine has let go of what it ran
    EXPECT_EQ(token.use_count(), 1) << "payloads not freed";
}

// The engine is stopped while it waits inside a synchronous call to the main
// thread (as at exit): the stop serves that call, so both ends finish. In a
// child process, which starts and stops an engine thread of its own.
[[noreturn]] void stopTheEngineWhileItWaitsOnTheMainThread()
{
    CallHandler handler;
    ShellThread::instance().registerHandler(&handler);
    WebCoreWorkerThread* thread = engine();
    std::atomic<bool> entered { false };
    std::atomic<bool> answered { false };
    bool served = false;
    thread->performOnThread([&] {
        entered = true;
        answered = ShellThread::instance().sendSync(shellCall(&handler, [&] { served = true; }));
    });
    while (!entered)
        std::this_thread::yield();
    thread->stop();
    std::_Exit(thread->isStopped() && answered && served ? 0 : 1);
}

TEST(EngineStopDeathTest, StopWhileTheEngineWaitsOnTheMainThreadCompletes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(stopTheEngineWhileItWaitsOnTheMainThread(), ::testing::ExitedWithCode(0), "");
}

// Calls into an engine that winds down or has ended get no answer, at once:
// a report the engine posted before the stop is served inside the stop's wait
// and asks the engine again (as a page's progress handler does at exit); after
// the stop, a render thread and the main thread ask once more. None of the
// calls runs, and nothing waits. In a child process, as above.
[[noreturn]] void callIntoAnEngineThatStopsOrHasStopped()
{
    CallHandler handler;
    ShellThread::instance().registerHandler(&handler);
    WebCoreWorkerThread* thread = engine();
    std::atomic<bool> posted { false };
    bool served = false, answeredWhileStopping = true, ranWhileStopping = false;
    thread->performOnThread([&] {
        ShellThread::instance().post(shellCall(&handler, [&] {
            served = true;
            answeredWhileStopping = thread->performSync([&] { ranWhileStopping = true; });
        }));
        posted = true;
    });
    while (!posted)
        std::this_thread::yield();
    thread->stop();
    for (int i = 0; i < 100 && platform::RunLoop::main().serveOnce(); ++i) { }
    std::atomic<bool> ranAfter { false };
    bool answeredOnMain = thread->performSync([&] { ranAfter = true; });
    bool answeredOnWorker = true;
    std::thread([&] { answeredOnWorker = thread->performSync([&] { ranAfter = true; }); }).join();
    const bool ok = served && !answeredWhileStopping && !ranWhileStopping && !answeredOnMain && !answeredOnWorker && !ranAfter;
    std::_Exit(ok ? 0 : 1);
}

TEST(EngineStopDeathTest, CallsIntoAStoppingOrStoppedEngineGetNoAnswerAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(callIntoAnEngineThatStopsOrHasStopped(), ::testing::ExitedWithCode(0), "");
}
