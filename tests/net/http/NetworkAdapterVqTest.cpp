/*
 * Tests the adapter that lets main-thread code start HTTP exchanges which run on the engine
 * thread. A start or post gives back an id; the engine thread's events queue on the main run loop
 * and reach the listener when a test serves that loop. Much of the checking rests on this split: a
 * test can let events pile up unserved, end the exchange, and then serve the loop to see that
 * nothing arrives. The adapter is one shared instance, so exchanges are ended by id and live
 * transactions are counted on the engine thread.
 */
#include "net/http/HttpEngineCommands.h"
#include "net/http/NetworkAdapterVq.h"
#include "platform/core/RunLoop.h"
#include "tests/net/http/HttpTestSupport.h"
#include "tests/support/PeerRequest.h"
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <gtest/gtest.h>

using namespace httptest;

namespace {

// Serves the main thread's loop until done() holds or a guard passes.
bool pumpUntil(const std::function<bool()>& done, double seconds = 20)
{
    // The steady clock keeps the guard right even when the system time is changed.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        // Serves in slices of 5 ms, because conditions such as the peer's log or the engine's
        // count can change without waking this loop.
        if (platform::RunLoop::main().runUntil(done, 0.005))
            return true;
    }
    // One last look, for a condition that came true just as the time ran out.
    return done();
}

// The count belongs to the engine thread, so it is taken there. The value is used on return, so
// the call lasts until that thread has run the lambda.
int liveOnEngine()
{
    int n = 0;
    transtest::onEngineThread([&] { n = liveShellTransactions(); });
    return n;
}

// Ends its own transaction inside the response, by the call it is given.
struct EndingListener : RecordingListener {
    NetworkAdapterVq* adapter = nullptr;
    // A member pointer lets one listener test both ways to end an exchange; cancel is the default
    // and a test may put release in its place.
    void (NetworkAdapterVq::*end)(int32_t) = &NetworkAdapterVq::cancelTransaction;
    // Filled in by the test after the start returns. That is early enough, since the response
    // waits on the main loop until the test serves it.
    int32_t id = -1;
    void onResponse(int32_t t, const VqNet::CHttpResponse* r) override
    {
        // Recorded first, so the response is in the list even though its exchange ends in the next
        // step.
        RecordingListener::onResponse(t, r);
        (adapter->*end)(id);
    }
};

class NetworkAdapterVqTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The engine thread and its commands must be there before the first start, which hands its
        // work to them.
        WebCoreWorkerThread::globalWebCoreThread();
        NetworkAdapterVq::registerCommands();
        ASSERT_TRUE(peer.running());
    }
    NetworkAdapterVq& adapter = NetworkAdapterVq::instance();
    Peer peer;
};

} // namespace

TEST_F(NetworkAdapterVqTest, NullRequestGivesMinusOneAndNoTransaction)
{
    RecordingListener listener;
    // Compared with the count before, not with zero, so a transaction left by another test does
    // not disturb the result.
    const int before = liveOnEngine();
    // Without a request the answer is -1, with or without a listener, and the listener is not
    // registered.
    EXPECT_EQ(adapter.startTransaction(nullptr, &listener, 1, true), -1);
    EXPECT_EQ(adapter.startTransaction(nullptr, nullptr, 1, false), -1);
    EXPECT_EQ(liveOnEngine(), before);
    EXPECT_FALSE(adapter.isListenerActive(&listener));
}

TEST_F(NetworkAdapterVqTest, MainThreadListenerGetsResponseProgressDataFinishedInOrder)
{
    RecordingListener listener;
    VqNet::CHttpRequest request(QString::fromStdString(peer.url("/slow?pieces=3&delay=0.01")));
    // The request is a local that the test keeps; the events come later, while pumpUntil serves
    // the loop.
    const int32_t id = adapter.startTransaction(&request, &listener, 1, false);
    ASSERT_GT(id, 0);
    EXPECT_TRUE(adapter.isListenerActive(&listener));
    ASSERT_TRUE(pumpUntil([&] { return listener.ended; }));
    // An exchange that has ended is still cancelled by its id, and after that the listener no
    // longer counts as active.
    adapter.cancelTransaction(id);
    EXPECT_FALSE(adapter.isListenerActive(&listener));

    EXPECT_EQ(listener.events.first(), QStringLiteral("response 200"));
    EXPECT_EQ(listener.events.last(), QStringLiteral("finished"));
    EXPECT_EQ(listener.data, QByteArray("piece 0\npiece 1\npiece 2\n"));
    // Every piece: progress with the id, then its data; the rest get 0.
    for (int i = 1; i + 1 < listener.events.size(); i += 2) {
        // The response is event 0 and the finish is the last, so a progress event sits at each odd
        // index with its data right behind it.
        EXPECT_TRUE(listener.events[i].startsWith(QLatin1String("progress "))) << qPrintable(listener.events.join('|'));
        EXPECT_EQ(listener.transactions[i], id);
        EXPECT_TRUE(listener.events[i + 1].startsWith(QLatin1String("data ")));
        EXPECT_EQ(listener.transactions[i + 1], 0);
    }
    // Response and finish carry 0 as the id, unlike on the shell road without the adapter, where
    // they carry the transaction's own.
    EXPECT_EQ(listener.transactions.first(), 0);
    EXPECT_EQ(listener.transactions.last(), 0);
}

TEST_F(NetworkAdapterVqTest, NothingArrivesAfterCancelEvenWhenAlreadyQueued)
{
    RecordingListener listener;
    VqNet::CHttpRequest request(QString::fromStdString(peer.url("/chunked")));
    const int32_t id = adapter.startTransaction(&request, &listener, 1, false);
    ASSERT_GT(id, 0);
    // Without serving the main loop, wait until the whole exchange sits in
    // its inbox (response, pieces, finish), then cancel before delivery.
    platform::RunLoop& main = platform::RunLoop::main();
    // Shared with the listener: a post already under way may still call it after removal.
    struct Signal {
        std::mutex mutex;
        std::condition_variable posted;
    };
    auto signal = std::make_shared<Signal>();
    const int listenerId = main.addWakeListener([signal] {
        // The waiting thread tests its condition under the same mutex. Taking it here means that a
        // post cannot slip in between that test and the start of the wait and go unnoticed.
        std::lock_guard<std::mutex> lock(signal->mutex);
        signal->posted.notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(signal->mutex);
        // Four is the least that shows a response, a finish and data between them. The 20 seconds
        // keep a broken exchange from hanging the test.
        signal->posted.wait_for(lock, std::chrono::seconds(20), [&] { return main.pendingCalls() >= 4; });
    }
    // Removed before the assertion, so a failure does not leave the wake listener behind on the
    // shared loop.
    main.removeWakeListener(listenerId);
    ASSERT_GE(main.pendingCalls(), 4u);
    adapter.cancelTransaction(id);
    // cancelTransaction leaves no transaction on the engine thread, so the count is checked at
    // once and not waited for.
    EXPECT_EQ(liveOnEngine(), 0);

    // The same listener starts again: the old exchange's events stay away.
    RecordingListener* same = &listener;
    VqNet::CHttpRequest again(QString::fromStdString(peer.url("/status?code=204")));
    // Reusing the listener is the hard case: the queued calls of the first exchange point at an
    // object that is active again, so the listener's address alone cannot tell them apart.
    const int32_t second = adapter.startTransaction(&again, same, 1, false);
    // Ids grow and are not reused, which keeps the two exchanges distinct.
    ASSERT_GT(second, id);
    ASSERT_TRUE(pumpUntil([&] { return listener.ended; }));
    adapter.cancelTransaction(second);
    // A 204 has no body, so two events are the whole exchange. Anything delivered from the first
    // would stand in front of them.
    EXPECT_EQ(listener.events, (QStringList { "response 204", "finished" }));
}

TEST_F(NetworkAdapterVqTest, CancelInsideAnEventStopsTheRest)
{
    EndingListener listener;
    listener.adapter = &adapter;
    const std::string path = "/slow?pieces=5&delay=0.01&mark=1";
    VqNet::CHttpRequest request(QString::fromStdString(peer.url(path)));
    // The id is stored before the loop is served, as the listener needs it inside its first event.
    listener.id = adapter.startTransaction(&request, &listener, 1, false);
    ASSERT_GT(listener.id, 0);
    ASSERT_TRUE(pumpUntil([&] { return !listener.events.isEmpty(); }));
    // Whatever the engine still sends for it is dropped: wait until the peer
    // has sent it all, then serve what the engine thread made of it.
    ASSERT_TRUE(pumpUntil([&] { return peerSentAll(peer, path); }));
    // Lets the engine thread deal with what the peer has sent; whatever it passes on is then on
    // the main loop for the turns below.
    transtest::onEngineThread([] { transtest::serveTurns(); });
    for (int i = 0; i < 5; ++i)
        platform::RunLoop::main().serveOnce();
    // Data and finish are missing although the peer sent them: the cancel made in the response
    // holds for the rest of the exchange.
    EXPECT_EQ(listener.events, QStringList { "response 200" });
}

TEST_F(NetworkAdapterVqTest, FailureReachesTheListenerWithCodeAndText)
{
    RecordingListener listener;
    // Nine redirects are one more than the limit, which gives a failure that needs no broken
    // connection. The error is the whole list, so no response comes before it.
    VqNet::CHttpRequest request(QString::fromStdString(peer.url("/redirect?left=9")));
    const int32_t id = adapter.startTransaction(&request, &listener, 1, false);
    ASSERT_TRUE(pumpUntil([&] { return listener.ended; }));
    adapter.cancelTransaction(id);
    EXPECT_EQ(listener.events, QStringList { "error -1 Redirect Too Many" });
}

// A reply larger than the main thread has room for must be held back, not collected in memory, and
// must still arrive whole once the loop is served. It stands outside the fixture because its peer
// needs extra arguments, so it repeats the set-up.
TEST(NetworkAdapterVqBackPressure, AReplyWaitsWhileFourMebibytesWaitForTheMainThread)
{
    WebCoreWorkerThread::globalWebCoreThread();
    NetworkAdapterVq::registerCommands();
    NetworkAdapterVq& adapter = NetworkAdapterVq::instance();
    Peer peer({ "--with", "download_behaviours" });
    ASSERT_TRUE(peer.running());
    // 67,108,864 bytes, far beyond the limit, so the reply cannot fit in the queue while the loop
    // stands still.
    constexpr int64_t size = 64 * 1024 * 1024;
    RecordingListener listener;
    VqNet::CHttpRequest request(QString::fromStdString(peer.url("/dl/file?size=" + std::to_string(size))));
    // Asks for the body uncompressed, so that the bytes queued and received can be compared with
    // the size.
    request.setHeader(QStringLiteral("Accept-Encoding"), QStringLiteral("identity"));
    const int32_t id = adapter.startTransaction(&request, &listener, 1, false);
    ASSERT_GT(id, 0);

    // The main loop is not served: data piles up until the engine holds the reply.
    platform::RunLoop& main = platform::RunLoop::main();
    struct Signal {
        std::mutex mutex;
        std::condition_variable posted;
    };
    // Shared with the wake listener for the same reason as in the cancel test: a call may still be
    // under way after its removal.
    auto signal = std::make_shared<Signal>();
    const int listenerId = main.addWakeListener([signal] {
        std::lock_guard<std::mutex> lock(signal->mutex);
        signal->posted.notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(signal->mutex);
        signal->posted.wait_for(lock, std::chrono::seconds(20), [&] { return adapter.queuedBytes(id) >= ShellFlow::limit; });
    }
    main.removeWakeListener(listenerId);
    ASSERT_GE(adapter.queuedBytes(id), ShellFlow::limit);
    // Nothing can say that nothing more comes: give the engine thread time to
    // send more, then look again.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The limit is not exact: a read begun below it may still end above. Two read buffers is the
    // overshoot allowed here.
    EXPECT_LE(adapter.queuedBytes(id), ShellFlow::limit + 2 * VqNet::HttpTransaction::shellReadBuffer);

    // Serving the loop drains the queue and lets the held reply go on. The longer guard leaves
    // time for the full 64 MiB.
    ASSERT_TRUE(pumpUntil([&] { return listener.ended; }, 60));
    EXPECT_EQ(listener.events.last(), QStringLiteral("finished"));
    ASSERT_EQ(listener.data.size(), size);
    // Each byte follows from its offset: at 4093 it is 28651 + 15 * 13 + 0 = 28846, whose low byte
    // is 174. A piece lost, doubled or swapped would break the pattern. The odd step makes the
    // samples fall on changing low bytes of the offset.
    for (int64_t i = 0; i < size; i += 4093)
        ASSERT_EQ(uint8_t(listener.data[int(i)]), uint8_t((i * 7 + (i >> 8) * 13 + (i >> 16) * 29) & 0xFF)) << i;
    // What was delivered has been taken off the count, so it ends at zero.
    EXPECT_EQ(adapter.queuedBytes(id), 0);
    adapter.cancelTransaction(id);
}

TEST_F(NetworkAdapterVqTest, PostedStartsAndReleasesNeverWaitAndLeaveNothingBehind)
{
    const int before = liveOnEngine();
    // A posted exchange, on the shared connections and on a group of its own.
    for (const int32_t group : { 0, 3 }) {
        SCOPED_TRACE(group);
        RecordingListener listener;
        VqNet::CHttpRequest request(QString::fromStdString(peer.url("/slow?pieces=3&delay=0.01")));
        // 0 uses the shared connections and 3 a group of its own; the events must be the same for
        // both.
        request.connectionGroup = group;
        // The id comes back without waiting for the engine thread, and the listener already counts
        // as active.
        const int32_t id = adapter.postTransaction(&request, &listener, false);
        ASSERT_GT(id, 0);
        EXPECT_TRUE(adapter.isListenerActive(&listener));
        ASSERT_TRUE(pumpUntil([&] { return listener.ended; }));
        EXPECT_EQ(listener.events.first(), QStringLiteral("response 200"));
        EXPECT_EQ(listener.events.last(), QStringLiteral("finished"));
        EXPECT_EQ(listener.data, QByteArray("piece 0\npiece 1\npiece 2\n"));
        EXPECT_EQ(listener.transactions[1], id); // progress carries the id
        adapter.releaseTransaction(id);
        EXPECT_FALSE(adapter.isListenerActive(&listener));
        // A release just posts the deletion, so the count falls a little later and has to be
        // waited for. The listener, by contrast, is inactive at once.
        EXPECT_TRUE(pumpUntil([&] { return liveOnEngine() == before; }));
    }

    // Released at once, by either call: the engine thread deletes the
    // transaction behind its start, and nothing of it arrives.
    for (const bool byCancel : { false, true }) {
        SCOPED_TRACE(byCancel);
        RecordingListener listener;
        VqNet::CHttpRequest request(QString::fromStdString(peer.url("/slow?pieces=2&delay=0.01")));
        const int32_t id = adapter.postTransaction(&request, &listener, false);
        ASSERT_GT(id, 0);
        // Either call comes right after the post, when the engine thread may not have begun the
        // exchange. The outcome must not depend on how far it got.
        if (byCancel)
            adapter.cancelTransaction(id);
        else
            adapter.releaseTransaction(id);
        EXPECT_FALSE(adapter.isListenerActive(&listener));
        EXPECT_TRUE(pumpUntil([&] { return liveOnEngine() == before; }));
        // The list is checked after both loops have been served, so an event that was merely late
        // would be caught.
        transtest::onEngineThread([] { transtest::serveTurns(); });
        for (int i = 0; i < 5; ++i)
            platform::RunLoop::main().serveOnce();
        EXPECT_TRUE(listener.events.isEmpty()) << qPrintable(listener.events.join('|'));
    }

    // Released inside its own response: the rest is dropped.
    EndingListener listener;
    listener.adapter = &adapter;
    // The same listener as in the cancel test, now ending its exchange by the call that does not
    // wait.
    listener.end = &NetworkAdapterVq::releaseTransaction;
    VqNet::CHttpRequest request(QString::fromStdString(peer.url("/slow?pieces=5&delay=0.01")));
    listener.id = adapter.postTransaction(&request, &listener, false);
    ASSERT_GT(listener.id, 0);
    ASSERT_TRUE(pumpUntil([&] { return !listener.events.isEmpty(); }));
    // Once the engine thread has deleted it, all it sent is on the main loop.
    ASSERT_TRUE(pumpUntil([&] { return liveOnEngine() == before; }));
    for (int i = 0; i < 5; ++i)
        platform::RunLoop::main().serveOnce();
    EXPECT_EQ(listener.events, QStringList { "response 200" });

    // As with startTransaction, a null request gives -1.
    EXPECT_EQ(adapter.postTransaction(nullptr, &listener, false), -1);
}

namespace {

// Writes its events, tagged, into a log it shares with other listeners.
struct TaggedListener : RecordingListener {
    TaggedListener(QStringList* log, QString tag) : log(log), tag(std::move(tag)) { }
    void onResponse(int32_t t, const VqNet::CHttpResponse* r) override
    {
        RecordingListener::onResponse(t, r);
        *log << tag + QStringLiteral(" response");
    }
    void onFinished(int32_t t) override
    {
        RecordingListener::onFinished(t);
        *log << tag + QStringLiteral(" finished");
    }
    QStringList* log;
    QString tag;
};

} // namespace

// A post may name an earlier exchange to wait behind. It goes out when that one ends, by finishing
// or by being released, and is dropped if it is itself released while it waits.
TEST_F(NetworkAdapterVqTest, APostBehindAnotherGoesOutWhenThatOneEnds)
{
    const int before = liveOnEngine();
    // The last argument is the id to wait behind, or -1 for none. Both posts use group 4, so the
    // second can take over the first one's connection.
    auto post = [&](TaggedListener& listener, const std::string& path, int32_t after) {
        VqNet::CHttpRequest request(QString::fromStdString(peer.url(path)));
        request.connectionGroup = 4;
        return adapter.postTransaction(&request, &listener, false, after);
    };
    // Answers the requests in the peer's log whose path holds the tag. The three parts share one
    // peer, so each uses its own number in its tags.
    auto loggedFor = [&](const char* tagInPath) {
        std::vector<testsupport::PeerRequest> out;
        for (const std::string& line : peer.requests()) {
            const testsupport::PeerRequest r = testsupport::PeerRequest::fromLine(line);
            if (r.path.contains(QLatin1String(tagInPath)))
                out.push_back(r);
        }
        return out;
    };

    // Two listeners writing into one log, the second posted behind the first.
    struct Pair {
        // Declared before the listeners, which take its address as they are built. A Pair
        // therefore must not be copied or moved, and is passed by reference.
        QStringList log;
        TaggedListener first { &log, QStringLiteral("a") }, second { &log, QStringLiteral("b") };
        int32_t a = -1, b = -1;
    };
    auto startPair = [&](Pair& p, const std::string& firstPieces, const std::string& tag) {
        p.a = post(p.first, "/slow?" + firstPieces + "&t=a" + tag, -1);
        p.b = post(p.second, "/slow?pieces=2&delay=0&t=b" + tag, p.a);
        // A failed assertion here leaves just the lambda, not the test.
        ASSERT_GT(p.a, 0);
        ASSERT_GT(p.b, 0);
    };

    // The second follows the first on its socket, after its end.
    {
        Pair p;
        startPair(p, "pieces=3&delay=0.02", "1");
        ASSERT_TRUE(pumpUntil([&] { return p.first.ended && p.second.ended; }));
        // The second response stands behind the first finish: the second request waited for the
        // end and not merely for the first answer.
        EXPECT_EQ(p.log, (QStringList { "a response", "a finished", "b response", "b finished" }));
        EXPECT_EQ(p.second.data, QByteArray("piece 0\npiece 1\n"));
        const auto sentA = loggedFor("t=a1"), sentB = loggedFor("t=b1");
        ASSERT_EQ(sentA.size(), 1u);
        ASSERT_EQ(sentB.size(), 1u);
        // The same connection in both log entries shows that the socket was kept and used again.
        EXPECT_EQ(sentA[0].connection, sentB[0].connection);
        adapter.releaseTransaction(p.a);
        adapter.releaseTransaction(p.b);
    }
    // The first released before its end: the second still goes.
    {
        Pair p;
        startPair(p, "pieces=5&delay=0.05", "2");
        // Ends the exchange that the other waits for. Its own finish cannot come any more, so the
        // release has to set the second one going.
        adapter.releaseTransaction(p.a);
        ASSERT_TRUE(pumpUntil([&] { return p.second.ended; }));
        EXPECT_EQ(p.second.events.last(), QStringLiteral("finished"));
        EXPECT_EQ(p.second.data, QByteArray("piece 0\npiece 1\n"));
        EXPECT_FALSE(p.log.contains(QStringLiteral("a finished")));
        adapter.releaseTransaction(p.b);
    }
    // The second released while it waits: it never goes out.
    {
        Pair p;
        startPair(p, "pieces=3&delay=0.02", "3");
        // Released while the first is still under way, so the entry must be gone by the time its
        // turn comes.
        adapter.releaseTransaction(p.b);
        // The first has to run to its end, because that is the moment when the second would have
        // been sent.
        ASSERT_TRUE(pumpUntil([&] { return p.first.ended; }));
        adapter.releaseTransaction(p.a);
        ASSERT_TRUE(pumpUntil([&] { return liveOnEngine() == before; }));
        transtest::onEngineThread([] { transtest::serveTurns(); });
        // The first request in the log proves that the search works, which gives the missing
        // second one its meaning.
        EXPECT_EQ(loggedFor("t=a3").size(), 1u);
        EXPECT_TRUE(loggedFor("t=b3").empty());
        EXPECT_TRUE(p.second.events.isEmpty()) << qPrintable(p.second.events.join('|'));
    }
    // The earlier parts release without waiting, so the count is checked once more after
    // everything.
    EXPECT_TRUE(pumpUntil([&] { return liveOnEngine() == before; }));
}
