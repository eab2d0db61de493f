/*
 * Pushes pieces of a document through the gate and checks when they come out and in how many
 * calls. The gate is made, fed and destroyed on the engine thread with the synchronous command
 * flag taken away, and its callback adds to one shared record. Time moves only through the test
 * clock, so a held piece is released by an explicit advance.
 */
#include "foundation/thread/CoreThreadContext.h"
#include "hooks/documents/DocumentDataGate.h"
#include "platform/core/Clock.h"
#include "tests/net/transaction/TransactionTestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct Delivered {
    QByteArray bytes;
    int calls = 0;
    bool finished = false;
};

// Runs on the engine thread as its loop would: no synchronous command's flag
// is set while the gate looks at the word.
void onEngineLoop(const std::function<void()>& call)
{
    transtest::onEngineThread([&] {
        CoreThreadContext& context = CoreThreadContext::instance();
        // Only a bit that was set is put back: if the flag was clear, sync is 0 and both calls
        // change nothing.
        const uint32_t sync = context.flags() & CoreThreadContext::SyncCommandFlag;
        context.clearFlags(sync);
        call();
        context.setFlags(sync);
    });
}

void advance(double seconds)
{
    // Events are processed in the same call as the advance, so what has become due runs before
    // this returns.
    onEngineLoop([seconds] {
        platform::Clock::advance(seconds);
        QCoreApplication::processEvents();
    });
}

class DocumentDataGateTest : public ::testing::Test {
protected:
    void SetUp() override { platform::Clock::useTestClock(); }
    void TearDown() override
    {
        // The pending flag is cleared here too, since a test that stops early would leave it set
        // for the next one.
        onEngineLoop([this] { gate.reset(); CoreThreadContext::instance().clearFlags(CoreThreadContext::PageCommandPendingFlag); });
        platform::Clock::useRealClock();
    }
    void make(const char* address)
    {
        onEngineLoop([&] {
            gate = std::make_unique<DocumentDataGate>(QUrl(address), [this](const QByteArray& b, bool f) {
                seen.bytes += b;
                ++seen.calls;
                seen.finished = f;
            });
        });
    }
    std::unique_ptr<DocumentDataGate> gate;
    Delivered seen;
};

TEST_F(DocumentDataGateTest, HeldWhileTheFlagWordIsSetThenResumedAtTheNextStep)
{
    make("http://test.invalid/");
    onEngineLoop([&] { gate->push("<p>a"); });
    EXPECT_EQ(seen.bytes, QByteArray("<p>a"));
    onEngineLoop([&] {
        CoreThreadContext::instance().setFlags(CoreThreadContext::PageCommandPendingFlag);
        gate->push("b");
        gate->push("c");
    });
    EXPECT_EQ(seen.calls, 1);
    advance(0.15);
    EXPECT_EQ(seen.calls, 1); // still set: held for another step
    // Clearing the flag delivers nothing by itself. After 0.1 s the pieces are still held, and at
    // 0.15 s "b" and "c" arrive joined in one call, the second in all.
    onEngineLoop([] { CoreThreadContext::instance().clearFlags(CoreThreadContext::PageCommandPendingFlag); });
    advance(0.1);
    EXPECT_EQ(seen.calls, 1);
    advance(0.05);
    EXPECT_EQ(seen.bytes, QByteArray("<p>abc"));
    EXPECT_EQ(seen.calls, 2);
    onEngineLoop([&] { gate->finish(); });
    EXPECT_TRUE(seen.finished);
    EXPECT_FALSE(gate->isHolding());
}

TEST_F(DocumentDataGateTest, TheNavigationPageArrivesWhole)
{
    // For this address nothing is delivered on push, even with no flag set. finish() hands over
    // both pieces in one call that is also marked as finished.
    make("ext:lp:lp_navi");
    onEngineLoop([&] {
        gate->push("<p>");
        gate->push("x</p>");
    });
    EXPECT_EQ(seen.calls, 0);
    onEngineLoop([&] { gate->finish(); });
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.bytes, QByteArray("<p>x</p>"));
    EXPECT_TRUE(seen.finished);
}

} // namespace
