/*
 * Puts alerts and action sheets through real taps and key presses and checks what their delegates
 * are told, in which order and with which button index. The fixture makes a key window, a driver
 * bound to it and a clean keyboard; the listeners write each callback into a list of strings that
 * is compared as a whole, so a missing, extra or misplaced call fails. Showing a dialog does not
 * block: a test shows it, acts on it, then reads the list.
 */
#include "platform/core/RunLoop.h"

#include "platform/core/Clock.h"
#include "platform/ui/InputDriver.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/ActionSheet.h"
#include "platform/ui/controls/AlertView.h"
#include "platform/ui/controls/GestureDispatcher.h"
#include "platform/ui/controls/Keyboard.h"
#include "platform/ui/controls/TextField.h"

#include <gtest/gtest.h>

#include "GuiApp.h"

namespace {

using namespace ui;
using Calls = std::vector<std::string>;

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        controls_test::ensureGuiApp();
        platform::Clock::useTestClock();
        GestureDispatcher::install();
        // The keyboard is shared by the whole process, so one left up by an earlier test is put
        // away before this test starts and again after it.
        Keyboard::shared().reset();
        window = makeRef<Window>(Rect(0, 0, 768, 1024));
        window->makeKeyAndVisible();
        driver = std::make_unique<InputDriver>(*window);
    }
    void TearDown() override
    {
        Keyboard::shared().reset();
        platform::Clock::useRealClock();
    }
    // The driver takes window coordinates, so the button's centre is converted with a null view as
    // the target. The tap then goes through hit testing like a finger's, and a covered button
    // would not answer.
    void tapButton(Button* button) { driver->tap(button->convertPointToView(button->bounds().center(), nullptr)); }

    RefPtr<Window> window;
    std::unique_ptr<InputDriver> driver;
};

// Lays its prompt field out against the message, as the page prompt does.
struct Prompt : AlertViewDelegate {
    Calls calls;
    QString answer;
    int index = -1;
    void willPresentAlertView(AlertView& alert) override
    {
        calls.push_back("willPresent");
        // The alert must hold a view with tag 3, and the click handler below takes it to be a
        // TextField without a check. An alert without one must not be shown with this delegate.
        View* field = alert.viewWithTag(3);
        const double y = alert.viewWithTag(AlertView::MessageTag)->frame().y() - 30;
        field->setFrame(Rect(10, y, alert.frame().width() - 20, field->frame().height()));
    }
    void didPresentAlertView(AlertView&) override { calls.push_back("didPresent"); }
    void alertViewClickedButtonAtIndex(AlertView& alert, int i) override
    {
        calls.push_back("clicked " + std::to_string(i));
        index = i;
        // The text is copied while the alert is still up, as the click is reported before either
        // dismissal call.
        answer = static_cast<TextField*>(alert.viewWithTag(3))->text();
    }
    void alertViewWillDismissWithButtonIndex(AlertView&, int i) override { calls.push_back("willDismiss " + std::to_string(i)); }
    void alertViewDidDismissWithButtonIndex(AlertView&, int i) override { calls.push_back("didDismiss " + std::to_string(i)); }
};

TEST_F(DialogTest, AnAlertWithAFieldReturnsTheTypedTextWithButtonOne)
{
    Prompt prompt;
    auto alert = makeRef<AlertView>("Brisenda", "Your name?\r\n\r\n\r\n", &prompt, "Cancel", QStringList { "OK" });
    alert->setTag(103);
    auto field = makeRef<TextField>(Rect(0, 0, 0, 25));
    field->setTag(3);
    field->setText("anon");
    alert->addSubview(field);
    // The field takes the keyboard before the alert is shown and has to keep it through show(), or
    // the keys pressed below would not reach it.
    ASSERT_TRUE(field->becomeFirstResponder());
    alert->show(); // returns at once: the answer comes through the delegate
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(prompt.calls, (Calls { "willPresent", "didPresent" }));
    EXPECT_EQ(field->frame().y(), alert->messageLabel()->frame().y() - 30);
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "OK");

    // One character is taken off and the rest typed: "anon" becomes "ano", and with "nymous" it
    // reads "anonymous".
    driver->pressKey(Key::Backspace);
    driver->typeText("nymous");
    tapButton(alert->buttonAtIndex(1));
    EXPECT_EQ(prompt.index, 1);
    EXPECT_EQ(prompt.answer, "anonymous");
    EXPECT_EQ(prompt.calls, (Calls { "willPresent", "didPresent", "clicked 1", "willDismiss 1", "didDismiss 1" }));
    EXPECT_FALSE(alert->isVisible());
    EXPECT_EQ(alert->window(), nullptr);
    EXPECT_FALSE(Keyboard::shared().isVisible()); // the field gave up the keyboard
}

TEST_F(DialogTest, AnAlertBlocksTouchesBelowAndDismissesInCodeWithoutAClick)
{
    struct Hit : View {
        using View::View;
        int touches = 0;
        void touchesBegan(const TouchList&, Event&) override { ++touches; }
    };
    auto below = makeRef<Hit>(Rect(0, 0, 768, 1024));
    window->addSubview(below);
    Prompt listener;
    auto alert = makeRef<AlertView>(QString(), "Saved", nullptr, "OK");
    alert->show();
    driver->tap(Point(20, 20));
    EXPECT_EQ(below->touches, 0);
    // Set only now, after show(), because this listener's willPresentAlertView() needs a field
    // that this alert does not have. Dismissal in code reports no click, so the handler that reads
    // the field is not called either.
    alert->setDelegate(&listener);
    alert->dismissWithClickedButtonIndex(0, true);
    EXPECT_EQ(listener.calls, (Calls { "willDismiss 0", "didDismiss 0" }));
    // The same point as before: the view below got nothing while the alert was up, and gets the
    // touch now that it is gone.
    driver->tap(Point(20, 20));
    EXPECT_EQ(below->touches, 1);
}

struct SheetListener : ActionSheetDelegate {
    Calls calls;
    void actionSheetClickedButtonAtIndex(ActionSheet&, int i) override { calls.push_back("clicked " + std::to_string(i)); }
    void actionSheetWillDismissWithButtonIndex(ActionSheet&, int i) override { calls.push_back("willDismiss " + std::to_string(i)); }
    void actionSheetDidDismissWithButtonIndex(ActionSheet&, int i) override { calls.push_back("didDismiss " + std::to_string(i)); }
};

TEST_F(DialogTest, ActionSheetNumbersItsButtonsAndAnOutsideTouchCancels)
{
    SheetListener listener;
    auto anchor = makeRef<View>(Rect(600, 40, 40, 40));
    window->addSubview(anchor);

    // Indices run destructive button, other buttons, cancel button: 0, 1 and 2 here. The cancel
    // button keeps its index even while it is hidden.
    auto sheet = makeRef<ActionSheet>(QString(), &listener, "Cancel", "CloseAllTabs", QStringList { "CloseAllButThis" });
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->buttonTitleAtIndex(1), "CloseAllButThis");
    EXPECT_EQ(sheet->cancelButtonIndex(), 2);
    sheet->showFromRect(anchor->bounds(), anchor.get(), true);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->buttonAtIndex(2)->isHidden()); // the popover is its cancel
    tapButton(sheet->buttonAtIndex(1));
    EXPECT_EQ(listener.calls, (Calls { "clicked 1", "willDismiss 1", "didDismiss 1" }));

    // Without a cancel button an outside touch reports -1.
    listener.calls.clear();
    auto plain = makeRef<ActionSheet>();
    plain->setDelegate(&listener);
    // addButtonWithTitle() returns the index of the new button, 0 on this empty sheet, so the
    // destructive index need not be counted by hand.
    plain->setDestructiveButtonIndex(plain->addButtonWithTitle("Clear"));
    plain->showFromRect(anchor->bounds(), anchor.get(), false);
    driver->wait(1);
    driver->tap(Point(100, 900));
    EXPECT_EQ(listener.calls, (Calls { "clicked -1", "willDismiss -1", "didDismiss -1" }));
    EXPECT_FALSE(plain->isVisible());

    listener.calls.clear();
    // The sheet dismissed above is shown again, this time in the window and not beside a
    // rectangle, so a dismissal must leave it fit for another use.
    plain->showInView(window.get());
    tapButton(plain->buttonAtIndex(0));
    EXPECT_EQ(listener.calls, (Calls { "clicked 0", "willDismiss 0", "didDismiss 0" }));
    EXPECT_EQ(plain->superview(), nullptr);
}

} // namespace
