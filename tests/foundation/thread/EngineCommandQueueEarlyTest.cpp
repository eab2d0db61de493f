#include "tests/foundation/thread/ThreadTestSupport.h"

using namespace threadtest;

// Sends made before the engine thread exists. CTest runs every case in its own
// process, where nothing has started the engine thread yet.
TEST(EngineCommandQueueBeforeStart, SendsFreeRecordAndOwnedPayloadAndAnswerFalse)
{
    if (EngineCommandQueue::engineThread())
        GTEST_SKIP() << "the engine thread already runs in this process";
    int ran = 0;
    ScopedEntry freed(22, false, [&](EngineCommand&) { ++ran; return 1; });
    ScopedEntry kept(60, false, [&](EngineCommand&) { ++ran; return 1; });
    EngineCommandQueue& queue = EngineCommandQueue::instance();

    queue.post(makeCommand(22, new CountedPayload));
    EXPECT_EQ(CountedPayload::live(), 0);
    EXPECT_FALSE(queue.sendSync(makeCommand(22, new CountedPayload)));
    EXPECT_EQ(CountedPayload::live(), 0);
    queue.sendSyncCritical(makeCommand(22, new CountedPayload));
    EXPECT_EQ(CountedPayload::live(), 0);

    auto* senderOwned = new CountedPayload;
    EXPECT_FALSE(queue.sendSync(lendCommand(60, *senderOwned)));
    EXPECT_EQ(CountedPayload::live(), 1);
    delete senderOwned;
    EXPECT_EQ(ran, 0);
}
