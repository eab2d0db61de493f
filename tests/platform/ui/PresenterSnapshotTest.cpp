/*
 * Runs the presenter headless, has it save a picture of the window, and checks that the picture
 * shows the final state and not a passing one. The fixture builds a window with one full-size page
 * on the test clock; snapshot() runs the presenter with a readiness callback and returns the
 * centre pixel and exit code.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tests/support/TempDir.h"

using namespace ui;

namespace {

class PresenterSnapshotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // QGuiApplication keeps references to these arguments for as long as it lives, so they are
        // static. It is created once and stays for later cases.
        static int argc = 1;
        static char name[] = "platform_tests";
        static char* argv[] = { name, nullptr };
        if (!QCoreApplication::instance())
            new QGuiApplication(argc, argv);
        platform::Clock::useTestClock();
        Screen::mainScreen().reset();
        window = makeRef<Window>(Screen::mainScreen().bounds());
        window->makeKeyAndVisible();
        page = makeRef<View>(Rect(0, 0, 768, 1024));
        page->setBackgroundColor(Color(255, 255, 255));
        window->addSubview(page);
    }
    void TearDown() override
    {
        page->removeFromSuperview();
        window = nullptr;
        Screen::mainScreen().reset();
        Application::shared().reset();
        platform::Clock::useRealClock();
    }
    // Runs a snapshot whose readiness answers `ready`; the picture's colour
    // in the middle of the window, and the run's exit code.
    std::pair<QColor, int> snapshot(std::function<bool()> ready)
    {
        Presenter::Options options;
        options.headless = true;
        options.snapshotPath = QString::fromStdString(dir.file("out.png"));
        options.snapshotReady = std::move(ready);
        options.snapshotTimeout = 30;
        const int code = Presenter(options).run();
        // (384, 512) is the middle of the 768 × 1024 page.
        return { QImage(options.snapshotPath).pixelColor(384, 512), code };
    }
    RefPtr<Window> window;
    RefPtr<View> page;
    testsupport::TempDir dir;
};

} // namespace

TEST_F(PresenterSnapshotTest, WorkPostedBeforeTheReadyJudgementIsWaitedOutToo)
{
    // Posted before the wait: it shows a passing state and undoes the
    // readiness until its timer has put the final state in place.
    bool pending = false;
    platform::RunLoop::main().post([&] {
        page->setBackgroundColor(Color(200, 0, 0));
        pending = true;
        platform::RunLoop::main().addOneShot(0.5, [&] {
            page->setBackgroundColor(Color(0, 160, 80));
            pending = false;
        });
    });
    // The callback drives time itself: each call while work is pending adds 0.1 s, so the 0.5 s
    // timer comes due after about five calls. Before the posted call runs, pending is still false
    // and the answer would already be yes.
    const auto [colour, code] = snapshot([&] {
        if (pending)
            platform::Clock::advance(0.1);
        return !pending;
    });
    EXPECT_EQ(code, 0);
    // The final colour (0, 160, 80) is #00a050; a picture taken too early would show the red
    // #c80000 or the white page.
    EXPECT_EQ(colour.name(), QStringLiteral("#00a050"));
}
