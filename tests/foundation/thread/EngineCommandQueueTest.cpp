/*
 * Checks how commands reach the engine thread: posted, sent synchronously, sent as critical or
 * sent with a time bound, then dispatched through a table of entries by type. Tests put their own
 * handlers into that table and watch where and when they run, which context flags are set
 * meanwhile and who frees the payload. Engine thread, table and context are shared by the process.
 * Many tests hold the engine inside a handler or call until a promise is set, and use an empty
 * performSync as a barrier for the work queued before it.
 */
#include "tests/foundation/thread/ThreadTestSupport.h"

#include "foundation/thread/CoreThreadContext.h"
#include "foundation/thread/MainThreadPort.h"
#include "platform/core/Clock.h"
#include "platform/core/ThreadUtil.h"

#include <atomic>
#include <future>
#include <thread>

using namespace threadtest;

namespace {

// SetUp asks for the engine thread before each test, so the sends have a thread to run on.
class EngineCommandQueueTest : public ::testing::Test {
protected:
    void SetUp() override { engine(); }
    EngineCommandQueue& queue() { return EngineCommandQueue::instance(); }
    CoreThreadContext& context() { return CoreThreadContext::instance(); }
};

// The number is not the address of a real window: the pointer may be compared but must not be
// dereferenced.
CWebView* fakeWindow(uintptr_t n) { return reinterpret_cast<CWebView*>(n); }

} // namespace

TEST_F(EngineCommandQueueTest, HandshakeMadeTheEngineThreadTheEnginesMainThread)
{
    EXPECT_FALSE(engine()->isStopped());
    EXPECT_FALSE(isEngineMainThread());
    bool onEngine = false;
    engine()->performSync([&] { onEngine = isEngineMainThread() && engine()->isCurrentThread(); });
    EXPECT_TRUE(onEngine);
    ASSERT_NE(context().onePixelContext(), nullptr);
    EXPECT_EQ(context().onePixelContext()->context()->size(), QSize(1, 1));
    // A second start does nothing.
    engine()->start();
    // The second start must neither replace the registered thread nor create another one.
    EXPECT_EQ(EngineCommandQueue::engineThread(), engine());
}

TEST_F(EngineCommandQueueTest, AllThreeSendsMadeOnTheEngineThreadRunInline)
{
    int ran = 0;
    ScopedEntry entry(2, false, [&](EngineCommand&) { ++ran; return 1; });
    // Each flag is taken right after its send, still inside the engine's turn. Checked after
    // performSync returned, a command that had been queued could look the same as one run inline.
    bool inlinePost = false, inlineSync = false, inlineCritical = false, syncAnswer = false;
    engine()->performSync([&] {
        queue().post(makeCommand(2));
        inlinePost = ran == 1;
        syncAnswer = queue().sendSync(makeCommand(2));
        inlineSync = ran == 2;
        auto* critical = makeCommand(2);
        critical->sync = 1;
        queue().sendSyncCritical(critical);
        inlineCritical = ran == 3;
    });
    EXPECT_TRUE(inlinePost);
    EXPECT_TRUE(inlineSync);
    EXPECT_TRUE(syncAnswer);
    EXPECT_TRUE(inlineCritical);
}

TEST_F(EngineCommandQueueTest, SyncSendRunsOnTheEngineThreadAndTheReplyOutlivesTheRecord)
{
    pid_t ranOn = 0;
    ScopedEntry entry(13, false, [&](EngineCommand& c) {
        ranOn = platform::currentThreadTid();
        countedOf(c)->reply = 42;
        EXPECT_EQ(c.sync, 1);
        return 1;
    });
    // The record only borrows the payload, so the sender can read the reply after the record is
    // gone and must delete the payload itself.
    auto* payload = new CountedPayload;
    EXPECT_TRUE(queue().sendSync(lendCommand(13, *payload)));
    EXPECT_NE(ranOn, platform::currentThreadTid());
    EXPECT_EQ(payload->reply, 42);
    delete payload;
    EXPECT_EQ(CountedPayload::live(), 0);
}

TEST_F(EngineCommandQueueTest, PostingAPageCommandSetsFlagFourUntilItRuns)
{
    // The blocker waits on this promise, which keeps the later commands queued while the flags are
    // checked.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    ScopedEntry blocker(2, false, [&](EngineCommand&) { released.wait(); return 1; });
    // Starts with all bits set, so the check on the pending bit also fails if the handler never
    // runs.
    std::atomic<uint32_t> flagsWhen11Ran { ~0u };
    ScopedEntry load(11, false, [&](EngineCommand&) { flagsWhen11Ran = context().flags(); return 1; });
    ScopedEntry none(12, false, [&](EngineCommand&) { return 1; });

    context().clearFlags(~0u);
    queue().post(makeCommand(2)); // holds the engine thread
    queue().post(makeCommand(12));
    EXPECT_EQ(context().flags(), 0u);
    // The flag goes up at the post, while the command is still waiting behind the blocker. Type 12
    // before it is not a page command and left the flags at 0.
    queue().post(makeCommand(11, new CountedPayload));
    EXPECT_EQ(context().flags(), uint32_t(CoreThreadContext::PageCommandPendingFlag));
    release.set_value();
    // Queued last and waited for, so both posted commands have run when it returns. The pending
    // bit was already cleared when the handler of type 11 started.
    queue().sendSync(makeCommand(12));
    EXPECT_EQ(flagsWhen11Ran & CoreThreadContext::PageCommandPendingFlag, 0u);
    EXPECT_EQ(context().flags(), 0u);
    EXPECT_EQ(CountedPayload::live(), 0);
}

TEST_F(EngineCommandQueueTest, PageCommandTypesAreFiveSixSevenAndEleven)
{
    for (uint32_t type = 0; type <= EngineCommand::unsetType; ++type) {
        bool expected = type == 5 || type == 6 || type == 7 || type == 11;
        EXPECT_EQ(EngineCommandQueue::isPageCommandType(type), expected) << type;
    }
}

TEST_F(EngineCommandQueueTest, SyncFlagIsSetOnlyWhileTheSenderWaits)
{
    uint32_t during = 0;
    ScopedEntry entry(2, false, [&](EngineCommand&) { during = context().flags(); return 1; });
    context().clearFlags(~0u);
    queue().sendSync(makeCommand(2));
    EXPECT_TRUE(during & CoreThreadContext::SyncCommandFlag);
    // The flag must be gone as soon as the send returns, as nobody is waiting any more.
    EXPECT_EQ(context().flags(), 0u);
}

TEST_F(EngineCommandQueueTest, HelperlessSyncSendFailsWhileAnotherHelperlessSenderWaits)
{
    std::promise<void> release, entered;
    std::shared_future<void> released = release.get_future().share();
    int ran = 0;
    ScopedEntry blocker(2, false, [&](EngineCommand&) {
        entered.set_value();
        released.wait();
        return 1;
    });
    ScopedEntry counted(14, false, [&](EngineCommand&) { ++ran; return 1; });

    // Plain threads have no re-entry helper: they go through the core lock.
    std::thread first([&] { EXPECT_TRUE(queue().sendSync(makeCommand(2))); });
    // Once the blocker has been entered, the first sender is sure to hold the core lock. Without
    // this wait the second thread could get the lock first.
    entered.get_future().wait();

    bool answer = true;
    testing::internal::CaptureStderr();
    std::thread second([&] { answer = queue().sendSync(makeCommand(14)); });
    // Joined before the blocker is released, so the second send must give up by itself; if it
    // waited for the first sender, the test would hang here.
    second.join();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(answer);
    EXPECT_NE(log.find("    !!!!!!!!!!!! core sync lock failed, command 14 cancelled !!!!!!!!!!!!\n"), std::string::npos) << log;

    release.set_value();
    first.join();
    // The cancelled command must not run later either, once the engine is free again.
    EXPECT_EQ(ran, 0);
}

TEST_F(EngineCommandQueueTest, HelperlessCriticalSendWaitsForTheCoreLockAndThenRuns)
{
    std::atomic<int> ran { 0 };
    ScopedEntry counted(14, false, [&](EngineCommand&) { ++ran; return 1; });
    // Another holder of the core lock, as a waiting helper-less sender is.
    std::promise<void> release, held;
    std::thread holder([&] {
        // Locked and unlocked on the same thread, because the lock belongs to the thread that took
        // it.
        context().lock();
        held.set_value();
        release.get_future().wait();
        context().unlock();
    });
    held.get_future().wait();
    std::thread critical([&] {
        auto* record = makeCommand(14);
        record->sync = 1;
        queue().sendSyncCritical(record);
    });
    // The critical sender is blocked on the lock: it has not been cancelled
    // (as the plain sync send is) and its command has not run.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls the number of waiters instead of sleeping for a guessed time. The 30 second guard
    // turns a sender that never reaches the lock into a failed check, not an endless loop.
    while (context().lockWaiters() == 0 && std::chrono::steady_clock::now() < guard)
        std::this_thread::yield();
    EXPECT_EQ(context().lockWaiters(), 1);
    engine()->performSync([] {}); // the engine is free: only the lock holds it back
    EXPECT_EQ(ran, 0);
    release.set_value();
    // The critical sender can finish only after the holder lets go, and the holder ends by itself
    // once the promise is set.
    critical.join();
    holder.join();
    EXPECT_EQ(ran, 1);
}

TEST_F(EngineCommandQueueTest, DispatcherFollowsTheTableAndFreesWhatItOwns)
{
    int ran = 0;
    auto count = [&](EngineCommand&) { ++ran; return 1; };
    ScopedEntry freed(22, true, count);
    ScopedEntry kept(25, true, count);
    ScopedEntry either(18, true, count);
    ScopedEntry deleted(69, false, count);
    // Static because the lambda below captures nothing and still has to reach it.
    static CWebView* liveWindow = fakeWindow(0x1000);
    EngineCommandTable::setLiveWindowCheck([](CWebView* w) { return w == liveWindow; });

    // The result is 0 only for a window that is no longer live; a command dropped for lack of a
    // window or an entry still gives 1. Whether the payload is freed follows ownership, not
    // whether the handler ran: type 22 without a window runs 0 times and is freed, while type 25
    // for a dead window also runs 0 times but leaves the payload to its sender.
    struct Case {
        const char* name;
        uint32_t type;
        CWebView* window;
        uint8_t sync;
        int result;
        int runs;
        bool payloadFreed;
    } cases[] = {
        { "freed after running", 22, liveWindow, 0, 1, 1, true },
        { "sender keeps its payload", 25, liveWindow, 1, 1, 1, false },
        { "paint request freed when async", 18, liveWindow, 0, 1, 1, true },
        { "paint request kept when sync", 18, liveWindow, 1, 1, 1, false },
        { "record deleted without a window", 69, nullptr, 0, 1, 1, true },
        { "window type without a window is dropped but freed", 22, nullptr, 0, 1, 0, true },
        { "dead window: nothing runs, owned payload freed", 22, fakeWindow(0x2000), 0, 0, 0, true },
        { "dead window: sender payload kept", 25, fakeWindow(0x2000), 1, 0, 0, false },
        { "unset type: a lent payload is left", EngineCommand::unsetType, nullptr, 1, 1, 0, false },
        { "unset type: an owned payload goes with the record", EngineCommand::unsetType, nullptr, 0, 1, 0, true },
        { "type without an entry frees what it owns", 30, nullptr, 0, 1, 0, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ran = 0;
        // A synchronous sender lends its payload; a posted record owns it.
        auto* payload = new CountedPayload;
        // The record lives on the stack until the end of the loop body, so an owned payload that
        // is gone at the live count below was freed by dispatch and not by the record's
        // destructor.
        EngineCommand record;
        record.type = c.type;
        record.window = c.window;
        record.sync = c.sync;
        if (c.sync)
            record.payload = Payload::borrow(*payload);
        else
            record.payload = Payload::of(std::unique_ptr<CountedPayload>(payload));
        // Neither expected result is -1, so a dispatch that never ran is noticed.
        int result = -1;
        engine()->performSync([&] { result = queue().dispatch(&record); });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(ran, c.runs);
        EXPECT_EQ(CountedPayload::live(), c.payloadFreed ? 0 : 1);
        // A borrowed payload is still the test's own; leaving it would also upset the live count
        // of the next case.
        if (!c.payloadFreed)
            delete payload;
    }
    // The check is shared by the process and knows only this test's fake window, so it must not
    // stay for later tests.
    EngineCommandTable::setLiveWindowCheck(nullptr);
    EXPECT_EQ(CountedPayload::live(), 0);
}

TEST_F(EngineCommandQueueTest, RegisteringReplacesAndReturnsThePreviousEntry)
{
    // The table keeps the pointer it is given, as the entry(31) check shows, so the entry must
    // outlive its registration.
    static const EngineCommandEntry a { "a", false, false, [](EngineCommand&) { return 1; } };
    const EngineCommandEntry* before = EngineCommandTable::entry(31);
    EXPECT_EQ(EngineCommandTable::registerType(31, &a), before);
    EXPECT_EQ(EngineCommandTable::entry(31), &a);
    // Puts the earlier entry back and gets the test's own entry in return.
    EXPECT_EQ(EngineCommandTable::registerType(31, before), &a);
    // The unset type is not a slot: registering it is refused and looking it up gives null.
    EXPECT_EQ(EngineCommandTable::registerType(EngineCommand::unsetType, &a), nullptr);
    EXPECT_EQ(EngineCommandTable::entry(EngineCommand::unsetType), nullptr);
}

TEST_F(EngineCommandQueueTest, CallOnMainThreadRunsOnTheEngineThreadInOrder)
{
    std::vector<int> order;
    std::atomic<bool> allOnEngine { true };
    std::atomic<int> count { 0 };
    for (int i = 0; i < 20; ++i) {
        // The index is captured by value because the loop moves on before the call runs.
        callOnMainThread([&, i] {
            allOnEngine = allOnEngine && engine()->isCurrentThread();
            order.push_back(i);
            ++count;
            wakeMain();
        });
    }
    engine()->performSync([] {});
    // A call made on the engine thread itself runs later, never inline.
    // The flag outlives the engine's turn: the call runs after it.
    bool ranInline = true;
    std::atomic<bool> ran { false };
    engine()->performSync([&] {
        callOnMainThread([&] { ran = true; ++count; wakeMain(); });
        // Read in the same engine turn that made the call, so it is true only if the call ran
        // inline.
        ranInline = ran;
    });
    engine()->performSync([] {});
    // 20 calls from the loop and one from the engine make 21. Only after this wait is the order
    // list, written on the engine thread, read here.
    EXPECT_TRUE(pumpUntil([&] { return count == 21; }));
    EXPECT_FALSE(ranInline);
    EXPECT_TRUE(allOnEngine);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(order[i], i);
}

// A bounded send gives up when the engine is held past its bound: the command
// never runs, its payload stays the sender's, later sends answer at once until
// the engine gets past what held it, and then they run again.
TEST_F(EngineCommandQueueTest, ABoundedSendGivesUpOnAHeldEngineAndTheCommandNeverRuns)
{
    // The test moves this clock by hand, so the 2 second bound can pass without a real wait of
    // that length.
    platform::Clock::useTestClock();
    std::atomic<int> ran { 0 };
    ScopedEntry entry(13, false, [&](EngineCommand& c) {
        ++ran;
        countedOf(c)->reply = 7;
        return 1;
    });
    platform::RunLoop& loop = platform::RunLoop::main();

    auto* free = new CountedPayload;
    EXPECT_TRUE(queue().sendSyncFor(lendCommand(13, *free), 2.0)) << "a free engine answers";
    EXPECT_EQ(free->reply, 7);
    delete free;

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Holds the engine thread itself and takes its own copy of the future. Both sends below have
    // to queue behind it.
    engine()->performOnThread([released] { released.wait(); });
    // Runs inside the send's wait: the bound passes while the engine is held.
    loop.post([] { platform::Clock::advance(2.5); });
    auto* held = new CountedPayload;
    // The posted step moves the clock by 2.5, past the bound of 2.0, while this send is waiting.
    EXPECT_FALSE(queue().sendSyncFor(lendCommand(13, *held), 2.0));
    auto* next = new CountedPayload;
    // No further clock step is posted, so this send cannot count on its bound passing and has to
    // answer at once.
    EXPECT_FALSE(queue().sendSyncFor(lendCommand(13, *next), 2.0)) << "still held: no second wait";

    release.set_value();
    // Queued behind the held call, so when it returns the engine has also passed the place of the
    // two given-up commands. Only then can the run count prove that they were skipped.
    ASSERT_TRUE(engine()->performSync([] { })) << "the engine got past the held call";
    // The single run is the first send, made while the engine was free.
    EXPECT_EQ(ran.load(), 1) << "the given-up commands never ran";
    EXPECT_EQ(held->reply, 0);
    // Giving up did not hand over the payloads: the sender still owns both and frees them.
    delete held;
    delete next;
    EXPECT_EQ(CountedPayload::live(), 0);

    auto* again = new CountedPayload;
    EXPECT_TRUE(queue().sendSyncFor(lendCommand(13, *again), 2.0)) << "answers once the engine is free";
    EXPECT_EQ(again->reply, 7);
    delete again;
    // The clock is shared by the process, so later tests need the real one back.
    platform::Clock::useRealClock();
}
