/*
 * Repeats a round of one asynchronous post and one synchronous send, and counts the rounds in
 * which the send saw the wrong number of posts.
 */
#include "tests/foundation/thread/ThreadTestSupport.h"

#include <atomic>

using namespace threadtest;

TEST(EngineCommandOrder, SyncSendRunsAfterEveryEarlierPost)
{
    engine();
    std::atomic<int> posted { 0 };
    int mismatches = 0;
    ScopedEntry post(2, false, [&](EngineCommand&) { ++posted; return 1; });
    int seen = 0;
    ScopedEntry sync(12, false, [&](EngineCommand&) { seen = posted.load(); return 1; });
    // A sync send overtaking posts went unnoticed in single runs: repeat it.
    for (int i = 1; i <= 3000; ++i) {
        EngineCommandQueue::instance().post(makeCommand(2));
        // In round i the handler must read i; a send overtaking its post would read i - 1.
        EngineCommandQueue::instance().sendSync(makeCommand(12));
        if (seen != i)
            ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
}
