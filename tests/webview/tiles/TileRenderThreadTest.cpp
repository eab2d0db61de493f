/*
 * Checks an event that threads set and wait on, then the start, pause, resume, abort and stop of a
 * thread that calls its delegate's svc once a pass. The counting delegate pauses the thread inside
 * each pass, so one resume yields one pass. The start and end notices arrive through the main
 * loop, so a test pumps or drains it before reading what they recorded. Each delegate is declared
 * before its thread and so outlives it.
 */
#include "tests/webview/WebviewTestSupport.h"

#include "foundation/thread/ShellThread.h"
#include "platform/core/ThreadUtil.h"
#include "webview/tiles/SyncEvent.h"
#include "webview/tiles/TileRenderThread.h"

#include <atomic>
#include <sys/resource.h>
#include <thread>

using namespace webviewtest;

TEST(SyncEvent, PollAnswersBySignalAndResetMode)
{
    struct Case {
        const char* name;
        bool signalled;
        bool manual;
        int answer;
        bool setAfter;
    } cases[] = {
        { "clear manual", false, true, 258, false },
        { "clear automatic", false, false, 258, false },
        { "set manual stays set", true, true, 0, true },
        { "set automatic is cleared", true, false, 0, false },
    };
    for (const Case& c : cases) {
        SyncEvent event(c.signalled, c.manual);
        // The wait comes before isSet because a successful wait on an automatic event takes the
        // signal: the last case answers 0 and then reads clear.
        EXPECT_EQ(event.wait(0), c.answer) << c.name;
        EXPECT_EQ(event.isSet(), c.setAfter) << c.name;
    }
    // A poll never sleeps: the render loop polls twice a pass, and each
    // sleep hands a busy core to another thread.
    SyncEvent clear(false, true);
    rusage before {}, after {};
    // RUSAGE_THREAD counts this thread's switches alone, so other threads at work don't disturb
    // the difference.
    getrusage(RUSAGE_THREAD, &before);
    for (int i = 0; i < 50; ++i)
        clear.wait(0);
    getrusage(RUSAGE_THREAD, &after);
    EXPECT_EQ(after.ru_nvcsw - before.ru_nvcsw, 0) << "voluntary context switches";
}

TEST(SyncEvent, SetFromAnotherThreadEndsTimedAndEndlessWaits)
{
    SyncEvent event(false, false);
    std::thread setter([&] { event.set(); });
    // Either order works: a signal set before the wait begins stays until the wait takes it.
    EXPECT_EQ(event.wait(SyncEvent::infinite), 0);
    setter.join();
    EXPECT_FALSE(event.isSet());

    SyncEvent timed(false, true);
    std::thread later([&] { timed.set(); });
    EXPECT_EQ(timed.wait(60000), 0); // the signal, long before the deadline
    later.join();
    // Still 0, since a manual event keeps its signal after the timed wait above.
    EXPECT_EQ(timed.wait(0), 0);
}

namespace {

// Counts passes and pauses itself after each one, as the render loop does.
class CountingDelegate : public TileRenderThreadDelegate {
public:
    bool svc(TileRenderThread& thread) override
    {
        ++passes;
        thread.pause();
        return true;
    }
    void onThreadStart(TileRenderThread&) override { startedOnMain = platform::isMainThread(); ++starts; }
    void onThreadEnd(TileRenderThread&) override
    {
        endedOnMain = platform::isMainThread();
        // Compared with the final count, this shows whether a pass ran between the abort and the
        // end.
        passesAtEnd = passes.load();
        ++ends;
    }
    // Atomic because svc raises it on the render thread while the test polls it; the plain fields
    // below are written by the notices on the main thread, which also reads them.
    std::atomic<int> passes { 0 };
    int starts = 0, ends = 0, passesAtEnd = -1;
    bool startedOnMain = false, endedOnMain = false;
};

} // namespace

TEST(TileRenderThread, PauseDuringTheStartDelaySuspendsBeforeTheFirstPass)
{
    CountingDelegate delegate;
    // The 0.2 s delay leaves time for the pause to land before the first pass.
    auto thread = std::make_unique<TileRenderThread>(&delegate, nullptr, 0.2);
    thread->pause();
    EXPECT_TRUE(thread->isPause());
    ASSERT_TRUE(pumpUntil([&] { return thread->isSuspend(); }));
    EXPECT_EQ(delegate.passes.load(), 0);
    EXPECT_TRUE(pumpUntil([&] { return delegate.starts == 1; }));
    EXPECT_TRUE(delegate.startedOnMain);

    thread->resume(); // one pass, which pauses again
    // The count rises before svc pauses, so the count alone could be seen while the pass still
    // runs.
    EXPECT_TRUE(pumpUntil([&] { return delegate.passes == 1 && thread->isSuspend(); }));
    EXPECT_TRUE(thread->isPause());
    thread->abort();
    EXPECT_TRUE(pumpUntil([&] { return delegate.ends == 1; }));
    thread.reset();
}

TEST(TileRenderThread, AbortWakesASuspendedThreadWhichEndsOnTheMainThread)
{
    CountingDelegate delegate;
    auto thread = std::make_unique<TileRenderThread>(&delegate, nullptr, 0);
    ASSERT_TRUE(pumpUntil([&] { return delegate.passes == 1 && thread->isSuspend(); }));
    thread->abort();
    EXPECT_FALSE(thread->isPause());
    ASSERT_TRUE(pumpUntil([&] { return delegate.ends == 1; }));
    EXPECT_TRUE(delegate.endedOnMain);
    EXPECT_EQ(delegate.passesAtEnd, 1);
    // The end notice is posted just before the thread's function returns.
    EXPECT_TRUE(pumpUntil([&] { return thread->isFinished(); }));
    // Paused after an abort stays unpaused.
    thread->pause();
    EXPECT_FALSE(thread->isPause());
    thread.reset();
    EXPECT_EQ(delegate.passes.load(), 1);
}

TEST(TileRenderThread, ASecondPauseChangesNothingAndStopWaitsForTheEnd)
{
    CountingDelegate delegate;
    auto thread = std::make_unique<TileRenderThread>(&delegate, nullptr, 0);
    ASSERT_TRUE(pumpUntil([&] { return delegate.passes == 1 && thread->isSuspend(); }));
    thread->resume();
    ASSERT_TRUE(pumpUntil([&] { return delegate.passes == 2 && thread->isSuspend(); }));
    // Pauses don't add up: if they did, the single resume below would leave the count at 2.
    thread->pause(); // already paused: nothing
    thread->resume();
    ASSERT_TRUE(pumpUntil([&] { return delegate.passes == 3 && thread->isSuspend(); }));
    EXPECT_EQ(delegate.passes.load(), 3);
    thread->stop(); // blocks until finished
    EXPECT_TRUE(thread->isFinished());
    EXPECT_FALSE(thread->isPause());
    // The end notice may still be queued when stop returns.
    drainMain();
    EXPECT_EQ(delegate.ends, 1);
    thread.reset();
}

TEST(TileRenderThread, StopServesTheMainThreadWhileThePassWaitsForIt)
{
    // The first pass waits for the main thread, as a batch of pictures does.
    class WaitingDelegate : public TileRenderThreadDelegate {
    public:
        bool svc(TileRenderThread& thread) override
        {
            if (passes++ == 0) {
                entered.set();
                ShellThread::instance().performSync([this] { served = true; });
            }
            thread.pause();
            return true;
        }
        SyncEvent entered { false, true };
        std::atomic<int> passes { 0 };
        bool served = false;
    } delegate;
    auto thread = std::make_unique<TileRenderThread>(&delegate, nullptr, 0);
    // A plain wait, since pumping here would run the posted work before stop is called, and stop
    // must be what serves it; otherwise each thread would wait for the other.
    ASSERT_EQ(delegate.entered.wait(SyncEvent::infinite), 0); // the main loop is not served meanwhile
    thread->stop();
    EXPECT_TRUE(thread->isFinished());
    EXPECT_TRUE(delegate.served);
    drainMain();
    thread.reset();
}
