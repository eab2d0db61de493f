/*
 * Checks how the message bus creates, addresses and releases controllers, and how it orders
 * messages across events and threads. A recorder is registered under each controller name, and it
 * logs what it receives and counts its own destruction. Several tests make a handler wait on the
 * engine thread, which runs the main loop again inside the current event; posted messages and
 * delayed releases must not slip into that inner run. Sends from other threads need the main loop
 * to be running, so those tests serve it while they wait.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "browser/root/BrowserBus.h"
#include "foundation/bus/GlobalController.h"
#include "foundation/thread/ReentryThread.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "platform/core/RunLoop.h"

using platform::RefPtr;

namespace {

// Both point into the running test's fixture and are null between tests; the recorders write
// through them.
std::vector<std::string>* g_log = nullptr;
std::map<std::string, int>* g_destroyed = nullptr;

class Recorder : public IVqController {
public:
    explicit Recorder(std::string name) : m_name(std::move(name)) { }
    ~Recorder() override
    {
        // A recorder may be destroyed after the fixture has cleared the pointer, and is then not
        // counted.
        if (g_destroyed)
            ++(*g_destroyed)[m_name];
    }
    void handleMessage(const CommandMessage& m) override
    {
        // Logged before the hook runs, so text that the hook adds comes after the message that
        // caused it.
        g_log->push_back(m_name + ":" + m.command().toStdString());
        if (onMessage)
            onMessage(m);
    }
    std::function<void(const CommandMessage&)> onMessage;
    std::string m_name;
};

class BusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log = &log;
        g_destroyed = &destroyed;
        for (const char* name : BrowserBus::controllerNames) {
            std::string n = name;
            // The maker counts creations, which lets a test tell a fresh controller from one that
            // already existed.
            GlobalController::registerControllerClass(name, [this, n] {
                ++made[n];
                return RefPtr<IVqController>(new Recorder(n));
            });
        }
        bus = BrowserBus::start(nullptr);
        // Drops whatever start-up delivered. The creation counts stay, so they include controllers
        // made by start().
        log.clear();
    }
    void TearDown() override
    {
        // Messages still queued are delivered while the recorders and their log exist. Only then
        // do the bus and the registrations go, and the global pointers last, because
        // handleMessage() uses the log pointer unchecked.
        while (platform::RunLoop::main().serveOnce()) { }
        bus = nullptr;
        GlobalController::destroyInstance();
        for (const char* name : BrowserBus::controllerNames)
            GlobalController::unregisterControllerClass(name);
        g_log = nullptr;
        g_destroyed = nullptr;
    }
    // A synchronous engine query: the main thread waits re-entrantly, and the
    // engine answers only once that wait has served the main loop once.
    static void queryEngine()
    {
        // The event is posted before the wait begins, and the engine spins until it has run. If
        // the wait did not serve the main loop, neither side could go on.
        std::atomic<bool> served { false };
        platform::RunLoop::main().post([&] { served = true; });
        bool answered = false;
        WebCoreWorkerThread::globalWebCoreThread()->performSync([&] {
            while (!served)
                std::this_thread::yield();
            answered = true;
        });
        EXPECT_TRUE(answered);
    }
    // Runs the body as one event of the main loop, as a tap or a timer runs.
    void asEvent(std::function<void()> body)
    {
        bool ran = false;
        // The bus treats work inside an event differently from work done by a test's bare body, as
        // removal shows, so the body is posted and run by the loop.
        platform::RunLoop::main().post([&] {
            body();
            ran = true;
        });
        ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return ran; }, 30));
    }
    // Runs until nothing is left, including events that were posted by the ones it serves.
    void drain() { while (platform::RunLoop::main().serveOnce()) { } }
    std::vector<std::string> log;
    std::map<std::string, int> made;
    std::map<std::string, int> destroyed;
    RefPtr<GlobalController> bus;
};

} // namespace

// Start-up makes a fixed set of controllers. The second group is registered too, but
// getController() does not create them.
TEST_F(BusTest, ConstructionAcquiresTheStartupControllersOnly)
{
    EXPECT_EQ(GlobalController::instance(), bus.get());
    for (const char* name : { "Rezud", "Toolbar", "PageManager", "Download", "Stats" })
        EXPECT_TRUE(bus->getController(name)) << name;
    for (const char* name : { "BookmarkHistory", "Setting", "Education", "Upgrade", "MyNavi" })
        EXPECT_FALSE(bus->getController(name)) << name;
}

TEST_F(BusTest, PostReturnsFirstAndKeepsOrderSendRunsAtOnce)
{
    bus->postMessage(CommandMessage::make("A.one"), "Stats");
    bus->postMessage(CommandMessage::make("A.two"), "Stats");
    EXPECT_TRUE(log.empty());
    // Handled before the call returns, so it overtakes the two messages posted earlier, which stay
    // in order between themselves.
    bus->sendMessage(CommandMessage::make("A.now"), "Stats");
    EXPECT_EQ(log, (std::vector<std::string> { "Stats:A.now" }));
    drain();
    EXPECT_EQ(log, (std::vector<std::string> { "Stats:A.now", "Stats:A.one", "Stats:A.two" }));
    log.clear();
    bus->sendMessage(CommandMessage::make("Global.x"));
    EXPECT_EQ(log.size(), 10u); // every controller that exists, none created
}

TEST_F(BusTest, BroadcastNeverCreatesTargetedMessageDoes)
{
    bus->sendMessage(CommandMessage::make("Global.y"));
    EXPECT_EQ(made["MyNavi"], 0);
    bus->sendMessage(CommandMessage::make("MyNavi.add"), "MyNavi");
    EXPECT_EQ(made["MyNavi"], 1);
    EXPECT_EQ(log.back(), "MyNavi:MyNavi.add");
    size_t before = log.size();
    // A name with no registered class cannot be created, so both ways of delivery drop the message
    // without an entry in the log.
    bus->sendMessage(CommandMessage::make("X.y"), "NoSuchController");
    bus->postMessage(CommandMessage::make("X.y"), "NoSuchController");
    drain();
    EXPECT_EQ(log.size(), before);
    EXPECT_FALSE(bus->getController("NoSuchController"));
}

TEST_F(BusTest, DelayRemoveKeepsTheControllerAliveThroughItsEventThenReleasesIt)
{
    bus->acquireController("Setting");
    // The controller removes itself from one of its own events (a tap), then
    // waits on the engine; the registry held the only reference.
    asEvent([&] {
        // A raw pointer on purpose: a reference held here would keep the controller alive and hide
        // a release that came too early.
        auto* self = static_cast<Recorder*>(bus->getController("Setting").get());
        bus->delayRemoveController("Setting");
        EXPECT_FALSE(bus->getController("Setting"));
        // Serves one main loop event inside this one. The release must wait for the outer event to
        // end, or self would dangle in the check below.
        queryEngine();
        EXPECT_EQ(destroyed["Setting"], 0);
        EXPECT_EQ(self->m_name, "Setting");
    });
    drain();
    EXPECT_EQ(destroyed["Setting"], 1);
    bus->sendMessage(CommandMessage::make("Setting.open"), "Setting");
    EXPECT_EQ(made["Setting"], 2); // a fresh one
    bus->delayRemoveController("NoSuchName"); // nothing registered: nothing happens
}

TEST_F(BusTest, PostedMessagesRunAfterTheHandlerThatPostedThemInPostingOrder)
{
    auto* stats = static_cast<Recorder*>(bus->getController("Stats").get());
    stats->onMessage = [&](const CommandMessage& m) {
        if (m.command() == "A.outer") {
            bus->postMessage(CommandMessage::make("A.first"), "Stats");
            bus->postMessage(CommandMessage::make("A.second"), "Stats");
            queryEngine(); // the wait must not deliver them here
            g_log->push_back("outer end");
        } else if (m.command() == "A.first") {
            // Posted while A.second is already waiting, so it goes behind it: the order is outer,
            // first, second, nested.
            bus->postMessage(CommandMessage::make("A.nested"), "Stats");
            queryEngine();
            g_log->push_back("first end");
        }
    };
    // Sent from within an event, so that the engine wait in the handler is an inner run of the
    // loop as it is in the application.
    asEvent([&] { bus->sendMessage(CommandMessage::make("A.outer"), "Stats"); });
    drain();
    EXPECT_EQ(log, (std::vector<std::string> { "Stats:A.outer", "outer end", "Stats:A.first", "first end", "Stats:A.second", "Stats:A.nested" }));
}

// The handler waits on the engine while the sender waits on the main thread. When the engine
// thread itself is the sender, it must still answer the query during its own wait, or both would
// block for good.
TEST_F(BusTest, SendFromAnotherThreadToAHandlerThatQueriesTheEngineCompletes)
{
    auto* stats = static_cast<Recorder*>(bus->getController("Stats").get());
    int queries = 0;
    stats->onMessage = [&](const CommandMessage& m) {
        if (m.command() == "Stats.ask") {
            queryEngine();
            ++queries;
        }
    };
    ReentryThread reentryWorker("bus-sender");
    reentryWorker.start();
    std::vector<std::thread> plainThreads;
    // Three kinds of sender, as they can differ in whether they serve other work while they are
    // blocked.
    struct Case {
        const char* name;
        std::function<void(std::function<void()>)> runOnSender;
    } cases[] = {
        { "engine thread", [](std::function<void()> f) { WebCoreWorkerThread::globalWebCoreThread()->performOnThread(std::move(f)); } },
        { "re-entry thread", [&](std::function<void()> f) { reentryWorker.performOnThread(std::move(f)); } },
        { "plain thread", [&](std::function<void()> f) { plainThreads.emplace_back(std::move(f)); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> returned { false };
        int before = queries;
        c.runOnSender([&] {
            bus->sendMessage(CommandMessage::make("Stats.ask"));
            returned = true;
            // Gets the main loop out of its sleep, so that it looks at the flag again instead of
            // waiting for some other event.
            platform::RunLoop::main().wakeUp();
        });
        EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return returned.load(); }, 30));
        EXPECT_EQ(queries, before + 1);
    }
    // A std::thread that is still joinable when destroyed ends the program, so they are joined
    // before the vector goes.
    for (auto& t : plainThreads)
        t.join();
    reentryWorker.stop();
}

TEST_F(BusTest, SendFromAnotherThreadWaitsForTheMainThread)
{
    std::atomic<bool> returned { false };
    std::thread worker([&] {
        bus->sendMessage(CommandMessage::make("Global.fromWorker"));
        returned = true;
        platform::RunLoop::main().wakeUp();
    });
    // The main thread has to run its loop here: the send completes only through it, and joining
    // straight away would block both threads.
    platform::RunLoop::main().runUntil([&] { return returned.load(); }, 10.0);
    worker.join();
    EXPECT_TRUE(returned);
    // One entry for each of the ten controllers that start-up made, as with a broadcast from the
    // main thread.
    EXPECT_EQ(log.size(), 10u);
}
