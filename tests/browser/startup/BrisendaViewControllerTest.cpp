/*
 * Drives a view controller that builds the message bus when its view is first loaded, answers
 * rotation questions and passes layout and memory events on to the bus. The fixture registers a
 * fake maker for each controller name: the root one gives settable rotation answers, and the
 * others just log what they receive. A test usually calls view() to bring up the bus, triggers an
 * event and reads the log or the count of controllers made.
 */
#include <gtest/gtest.h>

#include "browser/root/BrowserBus.h"
#include "browser/root/IRootController.h"
#include "foundation/bus/GlobalController.h"
#include "browser/startup/BrisendaViewController.h"
#include "browser/startup/VqRootView.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Screen.h"

using platform::RefPtr;
using ui::InterfaceOrientation;

namespace {

// Writes each message as name:command to a log held by reference, so the log must outlive the
// recorder.
class Recorder : public IVqController {
public:
    Recorder(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) { }
    void handleMessage(const CommandMessage& m) override { m_log.push_back(m_name + ":" + m.command().toStdString()); }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

// The root controller's stand-in: the rotation answers the test sets.
class FakeRoot : public IRootController {
public:
    explicit FakeRoot(std::vector<std::string>& log) : m_log(log) { }
    void handleMessage(const CommandMessage& m) override { m_log.push_back("Rezud:" + m.command().toStdString()); }
    bool canRotate() const override { return rotate; }
    void setCanRotate(bool can) override { rotate = can; }
    int availableOrientation() const override { return orientation; }
    void setAvailableOrientation(int o) override { orientation = o; }
    bool isFullScreen() const override { return false; }
    ui::View* brightnessView() const override { return nullptr; }
    void beginInitStep() override { }
    bool rotate = true;
    int orientation = 0;

private:
    std::vector<std::string>& m_log;
};

// Every table name can be made; the log says who got which command.
class RootControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : BrowserBus::controllerNames) {
            std::string n = name;
            // n is copied into the maker because the loop's own string is gone when the maker
            // runs; made, root and log are reached through this.
            GlobalController::registerControllerClass(name, [this, n] {
                ++made[n];
                if (n == "Rezud") {
                    // The returned RefPtr owns the fake; root is a plain pointer for the test and
                    // is valid only while that controller lives.
                    root = new FakeRoot(log);
                    return RefPtr<IVqController>(root);
                }
                return RefPtr<IVqController>(new Recorder(n, log));
            });
        }
    }
    void TearDown() override
    {
        // Queued work is run to the end first, while the controller and bus are still there. The
        // makers go last, and must go, since they point into this fixture.
        while (platform::RunLoop::main().serveOnce()) { }
        controller = nullptr;
        GlobalController::destroyInstance();
        for (const char* name : BrowserBus::controllerNames)
            GlobalController::unregisterControllerClass(name);
    }
    std::vector<std::string> log;
    std::map<std::string, int> made;
    FakeRoot* root = nullptr;
    // Made with the fixture, before SetUp() registers the makers, so constructing it must not
    // build the bus yet.
    RefPtr<BrisendaViewController> controller = platform::makeRef<BrisendaViewController>();
};

TEST_F(RootControllerTest, LoadingTheViewBuildsTheBusOnTheRootViewOnce)
{
    ASSERT_FALSE(GlobalController::instance());
    ui::View* view = controller->view();
    ASSERT_TRUE(dynamic_cast<VqRootView*>(view));
    EXPECT_EQ(view->frame(), ui::Screen::mainScreen().applicationFrame());
    ASSERT_TRUE(GlobalController::instance());
    EXPECT_EQ(GlobalController::instance(), controller->globalController());
    EXPECT_EQ(GlobalController::instance()->theView(), view);
    EXPECT_EQ(made["Rezud"], 1);

    // Unloaded and loaded again: the same root view and bus.
    GlobalController* bus = GlobalController::instance();
    controller->setView(nullptr);
    EXPECT_EQ(controller->view(), view);
    EXPECT_EQ(GlobalController::instance(), bus);
    EXPECT_EQ(made["Rezud"], 1);
}

TEST_F(RootControllerTest, RotationIsAllowedBeforeTheBusExists)
{
    // view() is not called here, so there is no root controller to ask and the four answers must
    // be yes.
    for (auto o : { InterfaceOrientation::Portrait, InterfaceOrientation::PortraitUpsideDown,
                    InterfaceOrientation::LandscapeLeft, InterfaceOrientation::LandscapeRight })
        EXPECT_TRUE(controller->shouldAutorotateToInterfaceOrientation(o)) << int(o);
}

TEST_F(RootControllerTest, RotationFollowsTheBusAnswers)
{
    controller->view();
    ASSERT_TRUE(root);
    // LandscapeRight is the one orientation left when canRotate is false: asking for LandscapeLeft
    // then gives no, while with canRotate true the same question gives yes.
    root->orientation = int(InterfaceOrientation::LandscapeRight);
    struct Case {
        bool canRotate;
        InterfaceOrientation asked;
        bool allowed;
    } cases[] = {
        { true, InterfaceOrientation::Portrait, true },
        { true, InterfaceOrientation::LandscapeLeft, true },
        { false, InterfaceOrientation::LandscapeRight, true }, // the available one
        { false, InterfaceOrientation::LandscapeLeft, false },
        { false, InterfaceOrientation::Portrait, false },
    };
    for (const Case& c : cases) {
        root->rotate = c.canRotate;
        EXPECT_EQ(controller->shouldAutorotateToInterfaceOrientation(c.asked), c.allowed)
            << "canRotate " << c.canRotate << " asked " << int(c.asked);
    }
}

TEST_F(RootControllerTest, LayoutTellsOnlyRootTheSizeChanged)
{
    ui::View* view = controller->view();
    // Messages sent while the bus came up are dropped, so the log holds the layout's own message
    // and nothing else.
    log.clear();
    view->setNeedsLayout();
    view->layoutIfNeeded();
    EXPECT_EQ(log, (std::vector<std::string> { "Rezud:Rezud.sizeChanged" }));
}

TEST_F(RootControllerTest, MemoryWarningReachesEveryControllerAndCreatesNone)
{
    controller->view();
    // A copy of the counts, compared after the warning: a controller created just to receive it
    // would raise one of them.
    std::map<std::string, int> before = made;
    log.clear();
    controller->didReceiveMemoryWarning();
    EXPECT_EQ(made, before);
    EXPECT_EQ(log.size(), before.size());
    for (const std::string& entry : log)
        EXPECT_EQ(entry.substr(entry.find(':') + 1), "Global.reduceMemory") << entry;
}

} // namespace
