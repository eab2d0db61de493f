/*
 * Feeds hand-built SDL mouse, wheel and text events to the desktop input layer and checks what
 * views, scroll views and text fields make of them. Builder functions fill the events, the
 * fixture's send() passes them on with a window size in pixels, and wait() moves the test clock
 * and serves the main loop so that delayed endings can happen. Event positions are in pixels,
 * twice the view coordinates, so (400, 400) is the point (200, 200). Two recording classes keep
 * the resulting calls in order for comparison.
 */
#include "platform/core/RunLoop.h"

#include "platform/core/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/DesktopInput.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/GestureDispatcher.h"
#include "platform/ui/controls/Keyboard.h"
#include "platform/ui/controls/ScrollView.h"
#include "platform/ui/controls/TextField.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <cstring>

using namespace ui;

namespace {

// Records the scroll view's calls in order and zooms its content view.
class Log : public ScrollViewDelegate {
public:
    View* zoomed = nullptr;
    QStringList calls;
    void scrollViewDidScroll(ScrollView&) override { calls.push_back("scroll"); }
    void scrollViewWillBeginDragging(ScrollView&) override { calls.push_back("begin"); }
    void scrollViewDidEndDragging(ScrollView&, bool decelerate) override { calls.push_back(decelerate ? "end+" : "end"); }
    View* viewForZoomingInScrollView(ScrollView&) override { return zoomed; }
    void scrollViewWillBeginZooming(ScrollView&, View*) override { calls.push_back("zoomBegin"); }
    void scrollViewDidEndZooming(ScrollView&, View*, double scale) override { calls.push_back(QStringLiteral("zoomEnd %1").arg(scale)); }
};

class TouchLog : public View {
public:
    using View::View;
    std::vector<int> taps;
    int began = 0, ended = 0;
    void touchesBegan(const TouchList& touches, Event&) override
    {
        // Each press adds one tap count, so the list shows whether the second press was taken as a
        // new tap or as part of a double click.
        ++began;
        taps.push_back(touches.front()->tapCount());
    }
    void touchesEnded(const TouchList&, Event&) override { ++ended; }
};

SDL_Event button(Uint32 type, int x, int y, int clicks = 1)
{
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    e.button.clicks = Uint8(clicks);
    return e;
}

SDL_Event motion(int x, int y)
{
    SDL_Event e;
    // SDL_Event is a union with many fields, and clearing it gives those not set below a defined
    // value of zero.
    std::memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

SDL_Event wheel(float dx, float dy)
{
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEWHEEL;
    e.wheel.preciseX = dx;
    e.wheel.preciseY = dy;
    // The whole-number fields cut fractions off: a notch of -0.5 becomes 0 here and survives in
    // preciseY alone.
    e.wheel.x = int(dx);
    e.wheel.y = int(dy);
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return e;
}

SDL_Event text(const char* utf8)
{
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_TEXTINPUT;
    // Copies at most one byte less than the buffer holds, so the zero left by memset ends even a
    // text that was cut short.
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    return e;
}

class Desktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Clock::useTestClock();
        Screen::mainScreen().reset();
        GestureDispatcher::install();
        window = makeRef<Window>(Screen::mainScreen().bounds());
        window->makeKeyAndVisible();
        input = std::make_unique<DesktopInput>(*window);
    }
    void TearDown() override
    {
        // The input object was built on the window, so it goes before the window is released.
        input.reset();
        window = nullptr;
        Application::shared().reset();
        platform::Clock::useRealClock();
    }
    // The SDL window is twice the screen: events are in its pixels.
    void send(const SDL_Event& e, uint16_t modifiers = 0) { input->handle(e, Size(1536, 2048), modifiers); }
    void wait(double seconds)
    {
        platform::Clock::advance(seconds);
        // Serving one turn may queue further work, so the loop is served until it reports nothing
        // left.
        while (platform::RunLoop::main().serveOnce()) { }
    }
    RefPtr<Window> window;
    std::unique_ptr<DesktopInput> input;
};

} // namespace

TEST_F(Desktop, ButtonIsOneFingerAndADoubleClickTapsTwice)
{
    auto target = makeRef<TouchLog>(Rect(0, 0, 768, 1024));
    window->addSubview(target);
    send(button(SDL_MOUSEBUTTONDOWN, 200, 200));
    send(button(SDL_MOUSEBUTTONUP, 200, 200));
    wait(0.1);
    send(button(SDL_MOUSEBUTTONDOWN, 200, 200, 2));
    send(button(SDL_MOUSEBUTTONUP, 200, 200, 2));
    EXPECT_EQ(target->began, 2);
    EXPECT_EQ(target->ended, 2);
    EXPECT_EQ(target->taps, (std::vector<int> { 1, 2 }));
}

// Wheel notches scroll the view under the pointer by 40 points each, clamped;
// the delegate hears a drag that ends 0.2 s after the last notch.
TEST_F(Desktop, WheelScrollsTheViewUnderThePointer)
{
    auto scroll = makeRef<ScrollView>(Rect(0, 0, 768, 1024));
    scroll->setContentSize(Size(1536, 1100));
    Log log;
    scroll->setDelegate(&log);
    window->addSubview(scroll);
    // Wheel events built here carry no position, so the pointer has to be placed by a motion
    // first.
    send(motion(400, 400));
    send(wheel(0, -1)); // towards the user: down
    send(wheel(0, -1));
    wait(0.1);
    send(wheel(0, -0.5));
    EXPECT_EQ(scroll->contentOffset(), Point(0, 76)); // clamped to 1100 - 1024: the last notch moves nothing
    // The half notch came 0.1 s after the second one. By now 0.29 s have passed since that second
    // notch but 0.19 s since the last, so "end" is still missing only if each notch restarts the
    // delay.
    wait(0.19);
    EXPECT_FALSE(log.calls.contains("end"));
    wait(0.02);
    // Three notches give two scroll calls: 0 to 40, then 40 to 76 where the limit cuts in, and the
    // third changes nothing.
    const QStringList expected { "begin", "scroll", "scroll", "end" };
    EXPECT_EQ(log.calls, expected);

    log.calls.clear();
    send(wheel(0, -1), KMOD_SHIFT); // sideways
    send(wheel(0, 2));              // away from the user: up
    // One notch sideways moves x by 40; two notches up would move y from 76 to -4, which is held
    // at 0.
    EXPECT_EQ(scroll->contentOffset(), Point(40, 0));
    // The log is a local destroyed before the scroll view, so the view must let go of it first.
    scroll->setDelegate(nullptr);
}

// Ctrl + wheel zooms about the pointer, ×1.1 a notch; close notches end once.
TEST_F(Desktop, CtrlWheelZoomsAboutThePointerAndEndsOnce)
{
    auto scroll = makeRef<ScrollView>(Rect(0, 0, 768, 1024));
    auto content = makeRef<View>(Rect(0, 0, 768, 1024));
    scroll->addSubview(content);
    scroll->setContentSize(Size(768, 1024));
    scroll->setMinimumZoomScale(1.0);
    scroll->setMaximumZoomScale(1.5);
    Log log;
    log.zoomed = content.get();
    scroll->setDelegate(&log);
    window->addSubview(scroll);
    send(motion(400, 400)); // window point (200, 200)
    send(wheel(0, 1), KMOD_CTRL);
    wait(0.2);
    send(wheel(0, 1), KMOD_CTRL);
    // Two notches multiply: 1.1 × 1.1 = 1.21. The 0.2 s between them is too short to end the zoom.
    EXPECT_NEAR(scroll->zoomScale(), 1.21, 1e-9);
    // The content point under the pointer stays there.
    EXPECT_NEAR(scroll->contentOffset().x(), 200 * 1.21 - 200, 1e-6);
    // Content point 200 now lies at 200 × 1.21 = 242, so an offset of 42 puts it back under the
    // pointer at 200.
    EXPECT_NEAR(scroll->contentOffset().y(), 200 * 1.21 - 200, 1e-6);
    // Five more notches would give about 1.95, beyond the maximum of 1.5.
    send(wheel(0, 5), KMOD_CTRL); // within the limits
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 1.5);
    // Long enough after the last notch for the zoom to end, and all three wheel events must share
    // that one ending.
    wait(0.31);
    EXPECT_EQ(log.calls.count("zoomBegin"), 1);
    EXPECT_EQ(log.calls.filter("zoomEnd").size(), 1);
    EXPECT_EQ(log.calls.filter("zoomEnd").front(), QStringLiteral("zoomEnd 1.5"));
    scroll->setDelegate(nullptr);
}

TEST_F(Desktop, TextReachesAFocusedFieldOnlyWhileTheKeyboardShows)
{
    auto field = makeRef<TextField>(Rect(10, 10, 300, 30));
    window->addSubview(field);
    // With no field focused the text has nowhere to go and must be dropped, not kept for the field
    // that gains focus later.
    send(text("no"));
    EXPECT_FALSE(DesktopInput::wantsTextInput());
    EXPECT_TRUE(field->text().isEmpty());
    field->becomeFirstResponder();
    wait(0.3);
    EXPECT_TRUE(DesktopInput::wantsTextInput());
    send(text("héllo"));
    EXPECT_EQ(field->text(), QStringLiteral("héllo"));
    field->resignFirstResponder();
}
