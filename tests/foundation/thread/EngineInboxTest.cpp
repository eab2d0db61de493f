#include "tests/foundation/thread/ThreadTestSupport.h"

#include "foundation/thread/EngineInbox.h"

#include <QTimer>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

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

// An inbox of its own, drained by the test thread: posted calls and posted
// records, its two kinds of entry, run in one order. Each step posts its
// entries ('c' a call, 'r' a record) and drains once; a call marked 'n'
// drains again from inside itself, as a re-entrant wait does; a call marked
// 'p' posts one call more while it runs, which waits for the next drain.
struct InboxCase {
    const char* name;
    std::vector<std::string> steps;
    std::string ran; // the entries in the order they ran, by number; '|' ends a drain
};

class InboxOrder : public ::testing::TestWithParam<InboxCase> { };

TEST_P(InboxOrder, CallsAndRecordsRunInTheOrderPosted)
{
    EngineInbox inbox;
    std::string ran;
    inbox.setRecordRunner([&](EngineCommand* record) {
        ran += char('0' + record->value);
        delete record;
    });
    int number = 0;
    std::function<void(char)> postOne = [&](char kind) {
        const char id = char('0' + number++);
        if (kind == 'r') {
            auto* record = new EngineCommand;
            record->value = id - '0';
            inbox.postRecord(record);
            return;
        }
        inbox.post([&, id, kind] {
            ran += id;
            if (kind == 'n')
                inbox.drain();
            if (kind == 'p')
                postOne('c');
        });
    };
    for (const std::string& step : GetParam().steps) {
        for (char kind : step)
            postOne(kind);
        inbox.drain();
        ran += '|';
    }
    EXPECT_EQ(ran, GetParam().ran);
}

INSTANTIATE_TEST_SUITE_P(EngineInbox, InboxOrder,
    ::testing::Values(InboxCase { "Mixed", { "crrcr" }, "01234|" },
        InboxCase { "OverSeveralDrains", { "rc", "cr", "", "r" }, "01|23||4|" },
        InboxCase { "NestedDrainGoesOnWithTheBatch", { "rnrcr" }, "01234|" },
        InboxCase { "NestedDrainFirst", { "nrr", "cr" }, "012|34|" },
        InboxCase { "APostDuringADrainWaitsForTheNext", { "rpr", "" }, "012|3|" }),
    [](const ::testing::TestParamInfo<InboxCase>& info) { return std::string(info.param.name); });

// Records still queued when the inbox goes (the thread ended first) are
// freed with what they own: those posted during the last drain and after it.
TEST(EngineInbox, RecordsNeverRunAreFreedWithTheInbox)
{
    using threadtest::CountedPayload;
    using threadtest::makeCommand;
    const int liveBefore = CountedPayload::live().load();
    int ran = 0;
    {
        EngineInbox inbox;
        inbox.setRecordRunner([&](EngineCommand* record) {
            ++ran;
            delete record;
        });
        inbox.postRecord(makeCommand(2, new CountedPayload));
        inbox.post([&] {
            inbox.postRecord(makeCommand(2, new CountedPayload));
            inbox.postRecord(makeCommand(2, new CountedPayload));
        });
        inbox.drain();
        inbox.postRecord(makeCommand(2, new CountedPayload));
        EXPECT_EQ(ran, 1);
        EXPECT_EQ(CountedPayload::live().load(), liveBefore + 3);
    }
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(CountedPayload::live().load(), liveBefore);
}

} // namespace
