/*
 * Presents a popover from views in a window and checks where it sits, which touches it lets
 * through and when its delegate hears of a dismissal. The fixture lays out three touch-counting
 * views: field and goButton are pass-through views, while elsewhere is not, so a tap there counts
 * as outside. The Listener both answers whether the popover may close and logs the calls. Time
 * runs on the test clock, so the fade passes only when the driver moves it on.
 */
#include "platform/core/RunLoop.h"

#include "platform/core/Clock.h"
#include "platform/ui/InputDriver.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/GestureDispatcher.h"
#include "platform/ui/controls/PopoverController.h"

#include <gtest/gtest.h>

namespace {

using namespace ui;
using Calls = std::vector<std::string>;

// Notes the touches that reach it.
class TouchedView : public View {
public:
    using View::View;
    // Counts the touch without calling the base class; the matching end is swallowed as well.
    void touchesBegan(const TouchList&, Event&) override { ++touches; }
    void touchesEnded(const TouchList&, Event&) override { }
    int touches = 0;
};

// The answer in allow can be switched between taps, so one test covers both a refusal and a
// dismissal.
struct Listener : PopoverControllerDelegate {
    Calls calls;
    bool allow = true;
    bool popoverControllerShouldDismissPopover(PopoverController&) override
    {
        calls.push_back("shouldDismiss");
        return allow;
    }
    void popoverControllerDidDismissPopover(PopoverController&) override { calls.push_back("didDismiss"); }
};

class PopoverControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Clock::useTestClock();
        GestureDispatcher::install();
        window = makeRef<Window>(Rect(0, 0, 768, 1024));
        window->makeKeyAndVisible();
        field = makeRef<TouchedView>(Rect(100, 40, 300, 30));
        goButton = makeRef<TouchedView>(Rect(420, 40, 60, 30));
        elsewhere = makeRef<TouchedView>(Rect(0, 900, 768, 124));
        for (auto& v : { field, goButton, elsewhere })
            window->addSubview(v);
        content = makeRef<ViewController>();
        content->setContentSizeForViewInPopover(Size(500, 300));
        popover = makeRef<PopoverController>(content);
        popover->setDelegate(&listener);
        popover->setPassthroughViews({ field, goButton });
        driver = std::make_unique<InputDriver>(*window);
    }
    void TearDown() override { platform::Clock::useRealClock(); }

    // Allows the up arrow alone, so the panel has to go below the field.
    void present() { popover->presentPopoverFromRect(field->bounds(), field.get(), PopoverArrowDirectionUp, true); }

    RefPtr<Window> window;
    RefPtr<TouchedView> field, goButton, elsewhere;
    RefPtr<ViewController> content;
    RefPtr<PopoverController> popover;
    Listener listener;
    std::unique_ptr<InputDriver> driver;
};

TEST_F(PopoverControllerTest, HangsBelowItsAnchorWithTheContentSize)
{
    present();
    ASSERT_TRUE(popover->isPopoverVisible());
    EXPECT_EQ(popover->popoverArrowDirection(), unsigned(PopoverArrowDirectionUp));
    const Rect panel = popover->popoverView()->frame();
    // The field starts at 40 and is 30 high, so its lower edge is at 70.
    EXPECT_EQ(panel.top(), 70); // under the field
    // The field's centre is at x = 250, so a panel 500 wide would start at 0; the margin pushes it
    // to the right.
    EXPECT_EQ(panel.left(), PopoverController::Margin); // centred on the field, kept on screen
    EXPECT_EQ(content->view()->frame().size(), Size(500, 300));
    EXPECT_TRUE(content->view()->isDescendantOfView(window.get()));

    // No room below: the arrow points down and the panel sits above.
    popover->dismissPopoverAnimated(false);
    // This anchor runs from 900 to 1024, the bottom of the window, so of the two allowed
    // directions only the one above the anchor has space.
    popover->presentPopoverFromRect(elsewhere->bounds(), elsewhere.get(), PopoverArrowDirectionUp | PopoverArrowDirectionDown, false);
    EXPECT_EQ(popover->popoverArrowDirection(), unsigned(PopoverArrowDirectionDown));
    EXPECT_EQ(popover->popoverView()->frame().bottom(), 900);
}

TEST_F(PopoverControllerTest, PassThroughViewsGetTheirTouchesAndKeepThePopover)
{
    present();
    // Lands in field, which covers x 100 to 400 and y 40 to 70; the next tap lands in goButton,
    // from x 420 to 480.
    driver->tap(Point(200, 55));
    driver->tap(Point(450, 55));
    EXPECT_EQ(field->touches, 1);
    EXPECT_EQ(goButton->touches, 1);
    EXPECT_TRUE(popover->isPopoverVisible());
    EXPECT_TRUE(listener.calls.empty());
    // A touch inside the panel stays there.
    driver->tap(popover->popoverView()->convertPointToView(popover->popoverView()->bounds().center(), nullptr));
    EXPECT_TRUE(popover->isPopoverVisible());
}

TEST_F(PopoverControllerTest, AnOutsideTouchDismissesAndReportsIt)
{
    present();
    listener.allow = false;
    // Refused: the delegate is asked, but the popover stays and didDismiss is not sent.
    driver->tap(Point(300, 950));
    EXPECT_TRUE(popover->isPopoverVisible());
    listener.allow = true;
    driver->tap(Point(300, 950));
    // It counts as not visible straight after the tap, even though the fade may still be running.
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(listener.calls, (Calls { "shouldDismiss", "shouldDismiss", "didDismiss" }));
    EXPECT_EQ(elsewhere->touches, 0); // the catcher took them
    // The content leaves the window when the fade is over; the extra 0.1 s takes the clock safely
    // past its end.
    driver->wait(PopoverController::FadeDuration + 0.1);
    EXPECT_EQ(content->view()->window(), nullptr);

    driver->tap(Point(300, 950));
    EXPECT_EQ(elsewhere->touches, 1); // nothing catches once it is gone
}

TEST_F(PopoverControllerTest, DismissingInCodeIsNotReported)
{
    present();
    popover->dismissPopoverAnimated(true);
    // Lets the animated dismissal finish before the content's superview is checked.
    driver->wait(1);
    EXPECT_FALSE(popover->isPopoverVisible());
    // Neither shouldDismiss nor didDismiss is sent: the delegate hears only of dismissals that a
    // touch started.
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_EQ(content->view()->superview(), nullptr);
}

} // namespace
