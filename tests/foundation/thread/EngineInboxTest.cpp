#include "tests/foundation/thread/ThreadTestSupport.h"

#include <QTimer>
#include <chrono>
#include <random>
#include <thread>

namespace {

using threadtest::engine;

// Waits on the calling thread for a flag another thread sets; false after
// the guard. The engine is told nothing, so a lost wake-up shows as a miss.
bool awaitFlag(const std::atomic<bool>& flag, std::chrono::milliseconds guard)
{
    const auto end = std::chrono::steady_clock::now() + guard;
    while (!flag.load()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Posts land just before, during and after the engine falls asleep; each must
// wake it at once (nothing else would: no timer is due on the engine).
TEST(EngineInbox, EveryPostFromAnotherThreadWakesTheEngine)
{
    engine();
    int late = 0;
    std::thread sender([&] {
        std::mt19937 random(7);
        for (int i = 0; i < 2000; ++i) {
            const auto gap = std::chrono::microseconds(random() % 40);
            for (auto until = std::chrono::steady_clock::now() + gap; std::chrono::steady_clock::now() < until;) { }
            std::atomic<bool> ran { false };
            engine()->performOnThread([&ran] { ran = true; });
            if (!awaitFlag(ran, std::chrono::milliseconds(500))) {
                ++late;
                awaitFlag(ran, std::chrono::seconds(30)); // keep `ran` alive until it runs
            }
        }
    });
    sender.join();
    EXPECT_EQ(late, 0);
}

// A call that posts its successor, over and over, keeps the inbox full: the
// loop still reaches its timers between two passes over the inbox.
TEST(EngineInbox, AStreamOfPostsDoesNotKeepTheEngineFromItsTimers)
{
    std::atomic<bool> fired { false }, stop { false };
    std::atomic<int> chain { 0 };
    std::function<void()> repost = [&] {
        ++chain;
        if (!stop.load())
            engine()->performOnThread(repost);
    };
    engine()->performSync([&] {
        QTimer::singleShot(0, [&fired] { fired = true; });
        engine()->performOnThread(repost);
    });
    EXPECT_TRUE(awaitFlag(fired, std::chrono::seconds(10)));
    stop = true;
    // The chain ends within two passes: one successor may still be on its way.
    engine()->performSync([] { });
    engine()->performSync([] { });
    EXPECT_GT(chain.load(), 0);
}

} // namespace
