#include "platform/core/RunLoop.h"

#include "platform/core/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/InputDriver.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/GestureDispatcher.h"
#include "platform/ui/controls/Keyboard.h"
#include "platform/ui/controls/Pasteboard.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/controls/TextView.h"

#include <gtest/gtest.h>

#include "GuiApp.h"

namespace {

using namespace ui;
using Calls = std::vector<std::string>;

std::string rangeText(TextRange r, const QString& s)
{
    return "change{" + std::to_string(r.location) + "," + std::to_string(r.length) + "}\"" + s.toStdString() + "\"";
}

struct FieldRecorder : TextFieldDelegate {
    Calls calls;
    bool allowBegin = true, allowEnd = true, allowChange = true, allowReturn = true, allowClear = true;
    bool textFieldShouldBeginEditing(TextField&) override { calls.push_back("shouldBegin"); return allowBegin; }
    void textFieldDidBeginEditing(TextField&) override { calls.push_back("didBegin"); }
    bool textFieldShouldEndEditing(TextField&) override { calls.push_back("shouldEnd"); return allowEnd; }
    void textFieldDidEndEditing(TextField&) override { calls.push_back("didEnd"); }
    bool textFieldShouldChangeCharactersInRange(TextField&, TextRange r, const QString& s) override
    {
        calls.push_back(rangeText(r, s));
        return allowChange;
    }
    bool textFieldShouldClear(TextField&) override { calls.push_back("shouldClear"); return allowClear; }
    bool textFieldShouldReturn(TextField&) override { calls.push_back("shouldReturn"); return allowReturn; }
};

// Keyboard notifications with their frames, and the field's events, in one log.
class TextFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        controls_test::ensureGuiApp();
        platform::Clock::useTestClock();
        GestureDispatcher::install();
        Keyboard::shared().reset();
        Application::shared().setStatusBarOrientation(InterfaceOrientation::Portrait);
        window = makeRef<Window>(Rect(0, 0, 768, 1024));
        window->makeKeyAndVisible();
        field = makeRef<TextField>(Rect(100, 100, 300, 30));
        field->setDelegate(&recorder);
        window->addSubview(field);
        driver = std::make_unique<InputDriver>(*window);
        for (const char* name : { KeyboardWillShowNotification, KeyboardWillHideNotification }) {
            NotificationCenter::defaultCenter().addObserver(name, [this](const Notification& n) {
                recorder.calls.push_back(n.name.toStdString());
                frames.push_back({ n.userInfo.value(KeyboardFrameBeginUserInfoKey).toRectF(),
                                   n.userInfo.value(KeyboardFrameEndUserInfoKey).toRectF() });
            }, this);
        }
        field->addAction(ControlEventEditingChanged, [this](Control&, Event*) { recorder.calls.push_back("editingChanged"); });
        field->addAction(ControlEventEditingDidEndOnExit, [this](Control&, Event*) { recorder.calls.push_back("didEndOnExit"); });
    }
    void TearDown() override
    {
        if (Responder* r = Responder::firstResponder())
            r->resignFirstResponder();
        NotificationCenter::defaultCenter().removeObserversOf(this);
        Keyboard::shared().reset();
        Application::shared().setStatusBarOrientation(InterfaceOrientation::Portrait);
        platform::Clock::useRealClock();
    }

    RefPtr<Window> window;
    RefPtr<TextField> field;
    FieldRecorder recorder;
    std::vector<std::pair<Rect, Rect>> frames;
    std::unique_ptr<InputDriver> driver;
};

TEST_F(TextFieldTest, TypingBackspaceAndReturnGiveTheTabletsRangesAndNotifications)
{
    driver->tap(Point(200, 115));
    ASSERT_TRUE(field->isFirstResponder());
    driver->typeText("a");
    driver->typeText("b");
    driver->typeText("c");
    driver->pressKey(Key::Backspace);
    driver->typeText("d");
    driver->pressKey(Key::Return);
    field->resignFirstResponder();

    EXPECT_EQ(recorder.calls, (Calls { "shouldBegin", "didBegin", "UIKeyboardWillShowNotification",
                                       "change{0,0}\"a\"", "editingChanged", "change{1,0}\"b\"", "editingChanged",
                                       "change{2,0}\"c\"", "editingChanged", "change{2,1}\"\"", "editingChanged",
                                       "change{2,0}\"d\"", "editingChanged", "shouldReturn", "didEndOnExit",
                                       "shouldEnd", "didEnd", "UIKeyboardWillHideNotification" }));
    EXPECT_EQ(field->text(), "abd");
    ASSERT_EQ(frames.size(), 2u);
    // Portrait: the keyboard slides up from below the screen and back.
    EXPECT_EQ(frames[0].first, Rect(0, 1024, 768, 264));
    EXPECT_EQ(frames[0].second, Rect(0, 760, 768, 264));
    EXPECT_EQ(frames[1].first, Rect(0, 760, 768, 264));
    EXPECT_EQ(frames[1].second, Rect(0, 1024, 768, 264));
    EXPECT_FALSE(Keyboard::shared().isVisible());
}

TEST_F(TextFieldTest, LandscapeFramesStayInUnrotatedScreenCoordinates)
{
    struct Case { InterfaceOrientation orientation; Rect begin, end; };
    const Case cases[] = {
        { InterfaceOrientation::LandscapeRight, Rect(-352, 0, 352, 1024), Rect(0, 0, 352, 1024) },
        { InterfaceOrientation::LandscapeLeft, Rect(768, 0, 352, 1024), Rect(416, 0, 352, 1024) },
        { InterfaceOrientation::PortraitUpsideDown, Rect(0, -264, 768, 264), Rect(0, 0, 768, 264) },
    };
    for (const Case& c : cases) {
        frames.clear();
        Application::shared().setStatusBarOrientation(c.orientation);
        ASSERT_TRUE(field->becomeFirstResponder());
        field->resignFirstResponder();
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0].first, c.begin) << int(c.orientation);
        EXPECT_EQ(frames[0].second, c.end) << int(c.orientation);
        EXPECT_EQ(frames[1].second, c.begin) << int(c.orientation);
    }
}

TEST_F(TextFieldTest, TurningWhileEditingSlidesTheKeyboardOutAndInAgain)
{
    ASSERT_TRUE(field->becomeFirstResponder());
    Keyboard::shared().interfaceDidRotate(InterfaceOrientation::LandscapeLeft);
    Keyboard::shared().interfaceDidRotate(InterfaceOrientation::LandscapeLeft); // no change: nothing
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1].second, Rect(0, 1024, 768, 264)); // hidden in portrait
    EXPECT_EQ(frames[2].first, Rect(768, 0, 352, 1024));  // shown in landscape
    EXPECT_TRUE(Keyboard::shared().isVisible());
    field->resignFirstResponder();
    EXPECT_EQ(frames.back().second, Rect(768, 0, 352, 1024));
}

TEST_F(TextFieldTest, TurningTheWindowTurnsTheKeyboard)
{
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_TRUE(window->rotateTo(InterfaceOrientation::LandscapeRight));
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1].second, Rect(0, 1024, 768, 264)); // hidden in portrait
    EXPECT_EQ(frames[2].second, Rect(0, 0, 352, 1024));   // shown in landscape
    // Turning while no input is up leaves the keyboard alone.
    field->resignFirstResponder();
    frames.clear();
    ASSERT_TRUE(window->rotateTo(InterfaceOrientation::Portrait));
    EXPECT_TRUE(frames.empty());
    EXPECT_FALSE(Keyboard::shared().isVisible());
}

TEST_F(TextFieldTest, RefusalsKeepTheTextAndTheFocus)
{
    recorder.allowBegin = false;
    driver->tap(Point(200, 115));
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(Keyboard::shared().isVisible());

    recorder.allowBegin = true;
    ASSERT_TRUE(field->becomeFirstResponder());
    recorder.allowChange = false;
    driver->typeText("x");
    EXPECT_EQ(field->text(), "");
    recorder.allowReturn = false;
    driver->pressKey(Key::Return);
    recorder.allowEnd = false;
    EXPECT_FALSE(field->resignFirstResponder());
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(recorder.calls, (Calls { "shouldBegin", "shouldBegin", "didBegin", "UIKeyboardWillShowNotification",
                                       "change{0,0}\"x\"", "shouldReturn", "shouldEnd" }));
    recorder.allowEnd = true;
}

TEST_F(TextFieldTest, MovingTheFocusBetweenInputsKeepsTheKeyboardUp)
{
    auto second = makeRef<TextField>(Rect(100, 200, 300, 30));
    window->addSubview(second);
    auto notes = makeRef<TextView>(Rect(100, 300, 300, 200));
    window->addSubview(notes);
    ASSERT_TRUE(field->becomeFirstResponder());
    driver->tap(Point(200, 215));
    EXPECT_TRUE(second->isFirstResponder());
    driver->tap(Point(200, 400));
    EXPECT_TRUE(notes->isFirstResponder());
    EXPECT_EQ(frames.size(), 1u); // the will-show only
    driver->typeText("one");
    driver->pressKey(Key::Return);
    driver->typeText("two");
    EXPECT_EQ(notes->text(), "one\ntwo");
    notes->resignFirstResponder();
    EXPECT_EQ(frames.size(), 2u);
    EXPECT_FALSE(Keyboard::shared().isVisible());
}

TEST_F(TextFieldTest, ClearButtonAndSideViewsFollowTheirModes)
{
    auto left = makeRef<View>(Rect(0, 0, 20, 20));
    auto right = makeRef<View>(Rect(0, 0, 32, 30));
    field->setLeftView(left);
    field->setLeftViewMode(TextFieldViewMode::UnlessEditing);
    field->setRightView(right);
    field->setRightViewMode(TextFieldViewMode::Always);
    field->setClearButtonMode(TextFieldViewMode::WhileEditing);
    field->setText("example.com");

    EXPECT_FALSE(left->isHidden());
    EXPECT_FALSE(field->isClearButtonShown());
    EXPECT_EQ(field->textRectForBounds(field->bounds()).left(), 20);
    EXPECT_EQ(right->frame(), Rect(268, 0, 32, 30));

    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(left->isHidden());
    ASSERT_TRUE(field->isClearButtonShown());
    const Rect clear = field->clearButtonRectForBounds(field->bounds());
    EXPECT_LE(clear.right(), 268);
    driver->tap(field->convertPointToView(clear.center(), nullptr));
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(field->isClearButtonShown()); // nothing left to clear
    EXPECT_EQ(recorder.calls.back(), "editingChanged");
}

TEST_F(TextFieldTest, LeavingTheWindowEndsEditingEvenWhenTheDelegateRefuses)
{
    ASSERT_TRUE(field->becomeFirstResponder());
    recorder.allowEnd = false;
    field->removeFromSuperview();
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(Keyboard::shared().isVisible());
    EXPECT_EQ(recorder.calls.back(), "UIKeyboardWillHideNotification");
    driver->typeText("lost?");
    EXPECT_EQ(field->text(), "");
}

struct NotesRecorder : TextViewDelegate {
    Calls calls;
    bool textViewShouldChangeTextInRange(TextView&, TextRange r, const QString& s) override
    {
        calls.push_back(rangeText(r, s));
        return s != "!";
    }
    void textViewDidChange(TextView&) override { calls.push_back("didChange"); }
};

TEST_F(TextFieldTest, TextViewAsksBeforeEveryChangeAndGrowsItsContent)
{
    auto notes = makeRef<TextView>(Rect(100, 300, 200, 60));
    NotesRecorder notesRecorder;
    notes->setDelegate(&notesRecorder);
    window->addSubview(notes);
    ASSERT_TRUE(notes->becomeFirstResponder());
    const double empty = notes->contentSize().height();
    driver->typeText("a");
    driver->typeText("!");
    driver->pressKey(Key::Return);
    driver->pressKey(Key::Return);
    driver->pressKey(Key::Backspace);
    EXPECT_EQ(notesRecorder.calls, (Calls { "change{0,0}\"a\"", "didChange", "change{1,0}\"!\"", "change{1,0}\"\n\"",
                                            "didChange", "change{2,0}\"\n\"", "didChange", "change{2,1}\"\"", "didChange" }));
    EXPECT_EQ(notes->text(), "a\n");
    EXPECT_GT(notes->contentSize().height(), empty);
    // The view outlives this test's delegate inside the window.
    notes->setDelegate(nullptr);
}

// A field that withholds the replace prompt, as the page overlay fields do.
class NoReplaceField : public TextField {
public:
    using TextField::TextField;
    bool canPerformAction(const QString& action, Responder* sender) const override
    {
        return action != "promptForReplace:" && TextField::canPerformAction(action, sender);
    }
};

TEST_F(TextFieldTest, EditMenuOffersOnlyWhatTheFieldAllows)
{
    auto custom = makeRef<NoReplaceField>(Rect(0, 300, 200, 30));
    window->addSubview(custom);
    custom->setText("hello world");
    EXPECT_TRUE(custom->editMenuActions().isEmpty()); // not editing
    ASSERT_TRUE(custom->becomeFirstResponder());
    custom->setSelectedRange({ 0, 5 });
    EXPECT_EQ(custom->editMenuActions().filter("promptForReplace:").size(), 0);
    EXPECT_FALSE(custom->performEditAction("promptForReplace:"));
    EXPECT_TRUE(custom->editMenuActions().contains("cut:"));

    ASSERT_TRUE(custom->performEditAction("cut:"));
    EXPECT_EQ(custom->text(), " world");
    EXPECT_EQ(Pasteboard::generalPasteboard().string(), "hello");
    custom->setSelectedRange({ 6, 0 });
    ASSERT_TRUE(custom->performEditAction("paste:"));
    EXPECT_EQ(custom->text(), " worldhello");

    custom->setSecureTextEntry(true);
    custom->setSelectedRange({ 0, 3 });
    EXPECT_FALSE(custom->performEditAction("copy:")); // secure text never leaves the field
    EXPECT_EQ(Pasteboard::generalPasteboard().string(), "hello");
}

TEST_F(TextFieldTest, ThePastedLineLosesItsBreaksAndTraitsReachTheKeyboard)
{
    field->setKeyboardType(KeyboardType::EmailAddress);
    field->setReturnKeyType(ReturnKeyType::Search);
    field->setAutocapitalizationType(TextAutocapitalizationType::None);
    field->setAutocorrectionType(TextAutocorrectionType::No);
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(Keyboard::shared().traits().keyboardType, KeyboardType::EmailAddress);
    EXPECT_EQ(Keyboard::shared().traits().returnKeyType, ReturnKeyType::Search);
    EXPECT_EQ(Keyboard::shared().input(), field.get());
    driver->typeText("a\nb");
    EXPECT_EQ(field->text(), "ab");
}

} // namespace
