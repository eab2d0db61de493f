#include "tests/foundation/thread/ThreadTestSupport.h"

#include "foundation/thread/CoreThreadContext.h"
#include "foundation/thread/IThreadCmdHandler.h"
#include "foundation/thread/ShellThread.h"
#include "platform/core/ThreadUtil.h"

#include <future>
#include <thread>

using namespace threadtest;

namespace {

CountedPayload* countedIn(ShellCommand& command)
{
    if (auto* owned = command.payloadAs<std::unique_ptr<CountedPayload>>())
        return owned->get();
    return command.payloadAs<CountedPayload>();
}

class RecordingHandler : public IThreadCmdHandler {
public:
    bool handle(ShellCommand* command) override
    {
        onMain = onMain && platform::isMainThread();
        types.push_back(command->type);
        if (auto* p = countedIn(*command))
            p->reply = 7;
        if (!keep)
            return true;
        kept.push_back(command);
        return false;
    }
    std::vector<int> types;
    std::vector<ShellCommand*> kept;
    bool keep = false;
    bool onMain = true;
};


// A record that owns the payload (freed with it).
ShellCommand* makeShellCommand(int type, IThreadCmdHandler* handler, CountedPayload* owned = nullptr)
{
    auto* record = new ShellCommand;
    record->type = type;
    record->handler = handler;
    if (owned)
        record->payload = Payload::of(std::unique_ptr<CountedPayload>(owned));
    return record;
}

// A record that lends a synchronous sender's payload.
ShellCommand* lendShellCommand(int type, IThreadCmdHandler* handler, CountedPayload& kept)
{
    ShellCommand* record = makeShellCommand(type, handler);
    record->payload = Payload::borrow(kept);
    return record;
}

class ShellThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bridge().registerHandler(&handler);
    }
    void TearDown() override { bridge().unregisterHandler(&handler); }
    ShellThread& bridge() { return ShellThread::instance(); }
    RecordingHandler handler;
};

} // namespace

TEST_F(ShellThreadTest, PostsFromAnotherThreadArriveOnTheMainThreadInOrder)
{
    std::thread poster([&] {
        for (int i = 0; i < 50; ++i)
            bridge().post(makeShellCommand(100 + i, &handler));
    });
    poster.join();
    EXPECT_TRUE(pumpUntil([&] { return handler.types.size() == 50; }));
    EXPECT_TRUE(handler.onMain);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(handler.types[i], 100 + i);
}

TEST_F(ShellThreadTest, OnTheMainThreadPostAndSendSyncRunBeforeReturning)
{
    bridge().post(makeShellCommand(3, &handler));
    EXPECT_EQ(handler.types.size(), 1u);
    EXPECT_TRUE(bridge().sendSync(makeShellCommand(4, &handler)));
    EXPECT_EQ(handler.types.size(), 2u);
}

TEST_F(ShellThreadTest, UndeliverablePostsAreFreedWithTheirRecordAndSyncSendsHandedBack)
{
    RecordingHandler gone;
    // What an undelivered post carries goes with it, whatever its type.
    bridge().post(makeShellCommand(1, &gone, new CountedPayload));
    EXPECT_EQ(CountedPayload::live(), 0);
    bridge().post(makeShellCommand(7, nullptr, new CountedPayload));
    EXPECT_EQ(CountedPayload::live(), 0);

    // A synchronous post to a handler that is gone answers "not handled" and
    // leaves record and payload with the sender, from the engine thread too.
    auto* payload = new CountedPayload;
    ShellCommand* record = lendShellCommand(1, &gone, *payload);
    std::atomic<bool> answer { true };
    engine()->performOnThread([&] {
        answer = bridge().sendSync(record);
        wakeMain();
    });
    EXPECT_TRUE(pumpUntil([&] { return !answer; }));
    EXPECT_EQ(countedIn(*record), payload);
    EXPECT_EQ(CountedPayload::live(), 1);
    delete payload;
    delete record;
    EXPECT_TRUE(gone.types.empty());
}

TEST_F(ShellThreadTest, HandlerThatKeepsTheRecordOwnsIt)
{
    handler.keep = true;
    bridge().post(makeShellCommand(12, &handler));
    ASSERT_EQ(handler.kept.size(), 1u);
    EXPECT_NE(handler.kept[0]->wrapper, nullptr);
    delete handler.kept[0];
}

TEST_F(ShellThreadTest, EngineSyncSendWaitsForTheMainThreadWhichServesIt)
{
    auto* payload = new CountedPayload;
    std::atomic<bool> answer { false }, returned { false };
    engine()->performOnThread([&] {
        answer = bridge().sendSync(lendShellCommand(5, &handler, *payload));
        returned = true;
        wakeMain();
    });
    EXPECT_TRUE(pumpUntil([&] { return returned.load(); }));
    EXPECT_TRUE(answer);
    EXPECT_EQ(payload->reply, 7);
    delete payload;
}

TEST_F(ShellThreadTest, HelperlessSyncPostFailsWhileTheCoreLockIsHeld)
{
    CoreThreadContext& context = CoreThreadContext::instance();
    std::promise<void> locked, release;
    std::thread holder([&] {
        context.lock();
        locked.set_value();
        release.get_future().wait();
        context.unlock();
    });
    locked.get_future().wait();
    bool answer = true;
    testing::internal::CaptureStderr();
    ShellCommand* record = makeShellCommand(9, &handler);
    std::thread([&] { answer = bridge().sendSync(record); }).join();
    delete record; // a cancelled send leaves the record with its sender
    std::string log = testing::internal::GetCapturedStderr();
    release.set_value();
    holder.join();
    EXPECT_FALSE(answer);
    EXPECT_NE(log.find("    !!!!!!!!!!!! shell sync lock failed, command 9 cancelled !!!!!!!!!!!!\n"), std::string::npos) << log;
    EXPECT_TRUE(handler.types.empty());
}

// A sender that stops waiting (its window closed during the round trip) gets
// false at once; the shell may still hold the record, and the bridge frees it
// with its payload once the shell finishes it.
TEST_F(ShellThreadTest, AbandonedSyncSendReturnsAtOnceAndTheBridgeFreesItLater)
{
    struct HoldingHandler : IThreadCmdHandler {
        bool handle(ShellCommand* command) override
        {
            held = command;
            command->wrapper->setAsyncResponse(true);
            return false;
        }
        ShellCommand* held = nullptr;
    } holder;
    bridge().registerHandler(&holder);
    ShellCommand* record = makeShellCommand(1, &holder, new CountedPayload);
    record->flags = ShellCommand::SenderKeepsRecord;
    std::atomic<int> answer { -1 };
    engine()->performOnThread([&] {
        answer = bridge().sendSync(record) ? 1 : 0;
        wakeMain();
    });
    ASSERT_TRUE(pumpUntil([&] { return holder.held != nullptr; }));
    // The sender's own thread abandons the wait while it serves its inbox.
    engine()->performOnThread([&] { EXPECT_TRUE(record->wrapper->abandon()); });
    ASSERT_TRUE(pumpUntil([&] { return answer.load() != -1; }));
    EXPECT_EQ(answer.load(), 0);
    EXPECT_EQ(CountedPayload::live(), 1); // the shell still holds it
    holder.held->wrapper->finished();
    EXPECT_EQ(CountedPayload::live(), 0);
    bridge().unregisterHandler(&holder);
}

// A command finished before its sender gives up is answered as usual.
TEST_F(ShellThreadTest, AbandonAfterTheAnswerChangesNothing)
{
    std::shared_ptr<MainCommand> command;
    // Made on a thread without a helper, so finishing it wakes no one.
    std::thread([&] { command = std::make_shared<MainCommand>(makeShellCommand(1, &handler, new CountedPayload)); }).join();
    ShellCommand* record = command->mainThreadCmd();
    command->finished();
    EXPECT_FALSE(command->abandon());
    EXPECT_FALSE(command->isAbandoned());
    EXPECT_EQ(CountedPayload::live(), 1);
    delete record;
    EXPECT_EQ(CountedPayload::live(), 0);
}
