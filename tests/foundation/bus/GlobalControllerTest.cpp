/*
 * Checks the message bus of GlobalController with recording controllers in place of real ones.
 * SetUp registers a factory for each name in controllerNames, and every Recorder writes
 * "name:command" to one log, so a test can read who got what and in which order. Sent messages
 * show up there at once, posted ones only after the main run loop is served. The factories must be
 * registered before the bus is built, because building it already creates some controllers.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "foundation/bus/GlobalController.h"
#include "platform/core/RunLoop.h"

using platform::RefPtr;

namespace {

// Points at the running test's log. Handlers write through it without a null check, so it is set
// before the bus exists and cleared last.
std::vector<std::string>* g_log = nullptr;

class Recorder : public IVqController {
public:
    explicit Recorder(std::string name) : m_name(std::move(name)) { }
    void handleMessage(const CommandMessage& m) override
    {
        g_log->push_back(m_name + ":" + m.command().toStdString());
        if (onMessage)
            onMessage(m);
    }
    // Optional hook, run after the log entry is written, that lets a test act from inside a
    // handler.
    std::function<void(const CommandMessage&)> onMessage;
    std::string m_name;
};

class BusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log = &log;
        for (const char* name : GlobalController::controllerNames) {
            std::string n = name;
            // The factory captures the fixture to count in made, so TearDown has to unregister it
            // before the fixture goes away.
            GlobalController::registerControllerClass(name, [this, n] {
                ++made[n];
                return RefPtr<IVqController>(new Recorder(n));
            });
        }
        bus = GlobalController::initWithRootView(nullptr);
        // Drops anything logged while the bus was being built, so tests start with an empty log.
        log.clear();
    }
    void TearDown() override
    {
        // Leftover messages are served while the bus and the log still exist; otherwise they could
        // run in a later test.
        while (platform::RunLoop::main().serveOnce()) { }
        bus = nullptr;
        GlobalController::destroyInstance();
        for (const char* name : GlobalController::controllerNames)
            GlobalController::unregisterControllerClass(name);
        g_log = nullptr;
    }
    void drain() { while (platform::RunLoop::main().serveOnce()) { } }
    std::vector<std::string> log;
    std::map<std::string, int> made;
    RefPtr<GlobalController> bus;
};

} // namespace

TEST_F(BusTest, ConstructionAcquiresTheStartupControllersOnly)
{
    EXPECT_EQ(GlobalController::instance(), bus.get());
    for (const char* name : { "Rezud", "Toolbar", "PageManager", "Download", "Stats" })
        EXPECT_TRUE(bus->getController(name)) << name;
    // getController only looks up. If it created on demand, these checks would fail.
    for (const char* name : { "BookmarkHistory", "Setting", "Education", "Upgrade", "MyNavi" })
        EXPECT_FALSE(bus->getController(name)) << name;
}

TEST_F(BusTest, PostReturnsFirstAndKeepsOrderSendRunsAtOnce)
{
    bus->postMessage(CommandMessage::make("A.one"), "Stats");
    bus->postMessage(CommandMessage::make("A.two"), "Stats");
    EXPECT_TRUE(log.empty());
    // The send overtakes both posts that are already waiting, so "A.now" is logged before "A.one"
    // and "A.two".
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
    bus->sendMessage(CommandMessage::make("X.y"), "NoSuchController");
    bus->postMessage(CommandMessage::make("X.y"), "NoSuchController");
    drain();
    EXPECT_EQ(log.size(), before);
    EXPECT_FALSE(bus->getController("NoSuchController"));
}

TEST_F(BusTest, DelayRemoveKeepsTheControllerAliveThroughItsHandler)
{
    RefPtr<IVqController> c = bus->acquireController("Setting");
    auto* recorder = static_cast<Recorder*>(c.get());
    bool aliveAfter = false;
    recorder->onMessage = [&](const CommandMessage&) {
        bus->delayRemoveController("Setting");
        aliveAfter = recorder->m_name == "Setting";
    };
    // Gives up the test's own reference, which would otherwise keep the controller alive and hide
    // a deletion that comes too early. The raw recorder pointer is then valid only as long as the
    // bus keeps the object.
    c = nullptr;
    bus->sendMessage(CommandMessage::make("Setting.close"), "Setting");
    EXPECT_TRUE(aliveAfter);
    EXPECT_FALSE(bus->getController("Setting"));
    drain();
    bus->sendMessage(CommandMessage::make("Setting.open"), "Setting");
    EXPECT_EQ(made["Setting"], 2); // a fresh one
}

TEST_F(BusTest, SendFromAnotherThreadWaitsForTheMainThread)
{
    std::atomic<bool> returned { false };
    std::thread worker([&] {
        bus->sendMessage(CommandMessage::make("Global.fromWorker"));
        returned = true;
        platform::RunLoop::main().wakeUp();
    });
    // The main thread has to serve its loop while the worker is blocked in sendMessage. Joining
    // first would leave each thread waiting for the other.
    platform::RunLoop::main().runUntil([&] { return returned.load(); }, 10.0);
    worker.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(log.size(), 10u);
}
