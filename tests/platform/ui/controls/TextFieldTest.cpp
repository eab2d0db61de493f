/*
 * Tests TextField and TextView together with the shared Keyboard, mostly by tapping and typing
 * through the input driver. The fixture writes delegate calls, control events and keyboard
 * notifications to one log, so a test can check their order across the three channels. The
 * keyboard's begin and end frames go to a separate list, one pair for each notification. Keyboard,
 * application and notification center are shared by the whole process, so the fixture resets them
 * before and after each test. One test also composes the window to an image to see that the caret
 * is really drawn.
 */
#include "platform/core/RunLoop.h"

#include "platform/core/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/InputDriver.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/GestureDispatcher.h"
#include "platform/ui/controls/Keyboard.h"
#include "platform/ui/controls/Pasteboard.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/controls/TextView.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFontMetricsF>
#include <functional>

#include "GuiApp.h"

namespace {

using namespace ui;
using Calls = std::vector<std::string>;

// Writes a change as location, length and new text: a backspace after "abc" reads change{2,1}""
// because its replacement is empty.
std::string rangeText(TextRange r, const QString& s)
{
    return "change{" + std::to_string(r.location) + "," + std::to_string(r.length) + "}\"" + s.toStdString() + "\"";
}

struct FieldRecorder : TextFieldDelegate {
    Calls calls;
    // The delegate's answers. A test sets one to false to see what a refusal holds back; the
    // question is logged either way.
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
        // The keyboard outlives a single test, so it starts hidden and without an input, and the
        // orientation starts at portrait.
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
                // Show and hide share this list, so after one round of editing index 0 is the show
                // and index 1 the hide. In a pair, first is the begin frame and second the end
                // frame.
                frames.push_back({ n.userInfo.value(KeyboardFrameBeginUserInfoKey).toRectF(),
                                   n.userInfo.value(KeyboardFrameEndUserInfoKey).toRectF() });
            }, this);
        }
        // These two events go to the same log as the delegate calls, which is what makes their
        // relative order visible.
        field->addAction(ControlEventEditingChanged, [this](Control&, Event*) { recorder.calls.push_back("editingChanged"); });
        field->addAction(ControlEventEditingDidEndOnExit, [this](Control&, Event*) { recorder.calls.push_back("didEndOnExit"); });
    }
    void TearDown() override
    {
        // An input left in focus would keep the shared keyboard pointing at it. This has to happen
        // while the recorder still exists, since the field asks it for permission.
        if (Responder* r = Responder::firstResponder())
            r->resignFirstResponder();
        // The observers capture this fixture and must be gone before it is destroyed.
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
    // The point lies in the field, which spans x 100 to 400 and y 100 to 130.
    driver->tap(Point(200, 115));
    ASSERT_TRUE(field->isFirstResponder());
    driver->typeText("a");
    driver->typeText("b");
    driver->typeText("c");
    driver->pressKey(Key::Backspace);
    driver->typeText("d");
    driver->pressKey(Key::Return);
    field->resignFirstResponder();

    // An accepted change is asked first and reported after. Return is followed by didEndOnExit but
    // leaves the field in focus; shouldEnd and didEnd come from the resign call.
    EXPECT_EQ(recorder.calls, (Calls { "shouldBegin", "didBegin", "UIKeyboardWillShowNotification",
                                       "change{0,0}\"a\"", "editingChanged", "change{1,0}\"b\"", "editingChanged",
                                       "change{2,0}\"c\"", "editingChanged", "change{2,1}\"\"", "editingChanged",
                                       "change{2,0}\"d\"", "editingChanged", "shouldReturn", "didEndOnExit",
                                       "shouldEnd", "didEnd", "UIKeyboardWillHideNotification" }));
    EXPECT_EQ(field->text(), "abd");
    ASSERT_EQ(frames.size(), 2u);
    // Portrait: the keyboard slides up from below the screen and back.
    EXPECT_EQ(frames[0].first, Rect(0, 1024, 768, 264));
    // The keyboard's top is 1024 - 264 = 760.
    EXPECT_EQ(frames[0].second, Rect(0, 760, 768, 264));
    EXPECT_EQ(frames[1].first, Rect(0, 760, 768, 264));
    EXPECT_EQ(frames[1].second, Rect(0, 1024, 768, 264));
    EXPECT_FALSE(Keyboard::shared().isVisible());
}

TEST_F(TextFieldTest, LandscapeFramesStayInUnrotatedScreenCoordinates)
{
    // The screen keeps its 768 by 1024 portrait axes whichever way it is held. In landscape the
    // keyboard is therefore a strip 352 wide along x and 1024 long, resting at x 0 or at 768 - 352
    // = 416.
    struct Case { InterfaceOrientation orientation; Rect begin, end; };
    const Case cases[] = {
        { InterfaceOrientation::LandscapeRight, Rect(-352, 0, 352, 1024), Rect(0, 0, 352, 1024) },
        { InterfaceOrientation::LandscapeLeft, Rect(768, 0, 352, 1024), Rect(416, 0, 352, 1024) },
        { InterfaceOrientation::PortraitUpsideDown, Rect(0, -264, 768, 264), Rect(0, 0, 768, 264) },
    };
    for (const Case& c : cases) {
        // Index 0 must be this case's show, so the pairs of the case before are dropped.
        frames.clear();
        Application::shared().setStatusBarOrientation(c.orientation);
        ASSERT_TRUE(field->becomeFirstResponder());
        field->resignFirstResponder();
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0].first, c.begin) << int(c.orientation);
        EXPECT_EQ(frames[0].second, c.end) << int(c.orientation);
        // The keyboard leaves to the place it came from.
        EXPECT_EQ(frames[1].second, c.begin) << int(c.orientation);
    }
}

TEST_F(TextFieldTest, TurningWhileEditingSlidesTheKeyboardOutAndInAgain)
{
    ASSERT_TRUE(field->becomeFirstResponder());
    Keyboard::shared().interfaceDidRotate(InterfaceOrientation::LandscapeLeft);
    Keyboard::shared().interfaceDidRotate(InterfaceOrientation::LandscapeLeft); // no change: nothing
    // The show from gaining focus, then a hide and a show for the turn. The repeated call adds
    // nothing.
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1].second, Rect(0, 1024, 768, 264)); // hidden in portrait
    EXPECT_EQ(frames[2].first, Rect(768, 0, 352, 1024));  // shown in landscape
    EXPECT_TRUE(Keyboard::shared().isVisible());
    field->resignFirstResponder();
    // The later hide uses the new orientation, leaving past the right edge and not the bottom.
    EXPECT_EQ(frames.back().second, Rect(768, 0, 352, 1024));
}

TEST_F(TextFieldTest, TurningTheWindowTurnsTheKeyboard)
{
    ASSERT_TRUE(field->becomeFirstResponder());
    // The same turn, but started by the window instead of a direct call to the keyboard.
    ASSERT_TRUE(window->rotateTo(InterfaceOrientation::LandscapeRight));
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1].second, Rect(0, 1024, 768, 264)); // hidden in portrait
    EXPECT_EQ(frames[2].second, Rect(0, 0, 352, 1024));   // shown in landscape
    // Turning while no input is up leaves the keyboard alone.
    field->resignFirstResponder();
    // Drops the hide caused by the resign, so that whatever remains comes from the turn.
    frames.clear();
    ASSERT_TRUE(window->rotateTo(InterfaceOrientation::Portrait));
    EXPECT_TRUE(frames.empty());
    EXPECT_FALSE(Keyboard::shared().isVisible());
}

TEST_F(TextFieldTest, RefusalsKeepTheTextAndTheFocus)
{
    recorder.allowBegin = false;
    // The first shouldBegin in the log; with the answer no, neither didBegin nor a keyboard
    // notification follows.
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
    // What is absent matters here: no editingChanged after the refused change, no didEndOnExit
    // after the refused return and no didEnd after the refused end.
    EXPECT_EQ(recorder.calls, (Calls { "shouldBegin", "shouldBegin", "didBegin", "UIKeyboardWillShowNotification",
                                       "change{0,0}\"x\"", "shouldReturn", "shouldEnd" }));
    // The teardown resigns the field, which would be refused again without this.
    recorder.allowEnd = true;
}

TEST_F(TextFieldTest, MovingTheFocusBetweenInputsKeepsTheKeyboardUp)
{
    auto second = makeRef<TextField>(Rect(100, 200, 300, 30));
    // The second field and the text view have no delegate, so focus moves to them without a
    // question.
    window->addSubview(second);
    auto notes = makeRef<TextView>(Rect(100, 300, 300, 200));
    window->addSubview(notes);
    ASSERT_TRUE(field->becomeFirstResponder());
    driver->tap(Point(200, 215));
    EXPECT_TRUE(second->isFirstResponder());
    driver->tap(Point(200, 400));
    EXPECT_TRUE(notes->isFirstResponder());
    // A hide followed by a show would have made three pairs. The keyboard stays while the focus
    // passes from one input to the next.
    EXPECT_EQ(frames.size(), 1u); // the will-show only
    driver->typeText("one");
    driver->pressKey(Key::Return);
    driver->typeText("two");
    // In the text view Return inserts a line break, unlike in a field.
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
    // The text starts after the 20 point left view.
    EXPECT_EQ(field->textRectForBounds(field->bounds()).left(), 20);
    // The right view sits at the field's end: 300 - 32 = 268.
    EXPECT_EQ(right->frame(), Rect(268, 0, 32, 30));

    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(left->isHidden());
    ASSERT_TRUE(field->isClearButtonShown());
    const Rect clear = field->clearButtonRectForBounds(field->bounds());
    // The clear button makes room for the right view, which is always there.
    EXPECT_LE(clear.right(), 268);
    driver->tap(field->convertPointToView(clear.center(), nullptr));
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(field->isClearButtonShown()); // nothing left to clear
    // Clearing by the button counts as an edit by the user and is reported like typing.
    EXPECT_EQ(recorder.calls.back(), "editingChanged");
}

// While editing, the text moves sideways so that the caret stays in the
// field: at the end of a text longer than the field, after typing there,
// and after the caret is moved back. The caret is drawn, with the text
// before it beside it.
TEST_F(TextFieldTest, TheCaretStaysInViewWhileEditing)
{
    const QString address = QStringLiteral("http://docs.example.org/3.11/library/functions/builtins/reference/manual/pages/section/index");
    field->setFont(Font::systemFontOfSize(16));
    field->setContentVerticalAlignment(ContentVerticalAlignment::Center);
    field->setClearButtonMode(TextFieldViewMode::WhileEditing);
    field->setText(address);
    // Guards the premise: with a text this long the caret at its end cannot be in view unless the
    // text moves.
    ASSERT_GT(QFontMetricsF(field->font().qfont()).horizontalAdvance(address), 2 * 300);
    EXPECT_EQ(field->textScroll(), 0) << "not editing: the text's start shows";
    ASSERT_TRUE(field->becomeFirstResponder());

    const int end = int(address.size()) + 5; // after ".html" is typed
    // The steps run in order on the same field, and each starts from the text, caret and scroll
    // left by the one before.
    const struct {
        const char* what;
        // Run inside the loop, not when the table is built, so it acts on the current state.
        std::function<void()> act;
        // The expected caret. Backspace at end - 10 takes the character before it, giving end -
        // 11, and replacing the text puts the caret after its 5 characters.
        int caret;
        // How the text stands: -1 at its start, 0 moved as before, 1 moved further on.
        int moved;
    } steps[] = {
        { "at the end of the whole address", [] {}, int(address.size()), 1 },
        { "after typing at the end", [&] { driver->typeText(".html"); }, end, 1 },
        { "back by a few characters", [&] { field->setSelectedRange({ end - 4, 0 }); }, end - 4, 0 },
        { "back to the start", [&] { field->setSelectedRange({ 0, 0 }); }, 0, -1 },
        { "forward again, near the end", [&] { field->setSelectedRange({ end - 10, 0 }); }, end - 10, 1 },
        { "after a backspace there", [&] { driver->pressKey(Key::Backspace); }, end - 11, 0 },
        { "at the end of a short text", [&] { field->setText(QStringLiteral("a.org")); }, 5, -1 },
    };
    // The scroll after the previous step. It starts at 0, where the text stood before editing.
    double before = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(field->selectedRange(), (TextRange { step.caret, 0 }));
        // The room left for text while editing, which is narrower than the field when the clear
        // button shows.
        const Rect text = field->editingRectForBounds(field->bounds());
        const Rect caret = field->caretRect();
        ASSERT_FALSE(caret.isEmpty());
        EXPECT_GE(caret.left(), text.left());
        EXPECT_LE(caret.right(), text.right());
        if (step.moved < 0)
            EXPECT_EQ(field->textScroll(), 0);
        else if (step.moved == 0)
            EXPECT_EQ(field->textScroll(), before);
        else
            EXPECT_GT(field->textScroll(), before);
        before = field->textScroll();

        // The picture: the caret's colour where the caret is, and the text's
        // dark strokes in the few points before it.
        const QImage shown = Compositor::compose(*window);
        // The image may have more pixels than the window has points, so positions are scaled
        // before a pixel is read.
        const double scale = shown.width() / 768.0;
        const QPointF at = field->convertPointToView(caret.center(), nullptr);
        EXPECT_EQ(QColor(shown.pixel(int(at.x() * scale), int(at.y() * scale))), QColor(66, 107, 242));
        // At position 0 no text stands before the caret, so there are no strokes to look for.
        if (step.caret > 0) {
            bool stroke = false;
            // Searches from 9 to 1 points left of the caret and 6 points above and below its
            // middle. The last point is left out so that the caret's own edge is not taken for a
            // letter.
            for (int x = int((at.x() - 9) * scale); x < int((at.x() - 1) * scale); ++x)
                for (int y = int((at.y() - 6) * scale); y < int((at.y() + 6) * scale); ++y)
                    stroke = stroke || qGray(shown.pixel(x, y)) < 100;
            EXPECT_TRUE(stroke) << "no text beside the caret";
        }
    }
    // Ending the editing brings the text's start back into view and leaves no caret to draw.
    field->resignFirstResponder();
    EXPECT_EQ(field->textScroll(), 0);
    EXPECT_TRUE(field->caretRect().isEmpty());
}

TEST_F(TextFieldTest, LeavingTheWindowEndsEditingEvenWhenTheDelegateRefuses)
{
    // Outside the window the field cannot hold the focus, so the delegate's refusal does not
    // count. As the field is no longer first responder, allowEnd can stay false: the teardown has
    // nothing to resign here.
    ASSERT_TRUE(field->becomeFirstResponder());
    recorder.allowEnd = false;
    field->removeFromSuperview();
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(Keyboard::shared().isVisible());
    EXPECT_EQ(recorder.calls.back(), "UIKeyboardWillHideNotification");
    // With no input in focus the typed text goes nowhere.
    driver->typeText("lost?");
    EXPECT_EQ(field->text(), "");
}

struct NotesRecorder : TextViewDelegate {
    Calls calls;
    bool textViewShouldChangeTextInRange(TextView&, TextRange r, const QString& s) override
    {
        calls.push_back(rangeText(r, s));
        // Refuses just the exclamation mark, so one test sees both accepted and refused changes.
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
    // The height with no text yet, taken as the baseline for the growth check at the end.
    const double empty = notes->contentSize().height();
    driver->typeText("a");
    driver->typeText("!");
    driver->pressKey(Key::Return);
    driver->pressKey(Key::Return);
    driver->pressKey(Key::Backspace);
    // The refused "!" has no didChange after it and leaves the caret at 1, so the first Return
    // also reports {1,0}. Backspace then removes the second line break.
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
        // Other actions keep the base class's rules, so cut still depends on the selection and the
        // field's state.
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
    // Performing is checked as well as listing, so an action missing from the menu cannot be run
    // by name either.
    EXPECT_FALSE(custom->performEditAction("promptForReplace:"));
    EXPECT_TRUE(custom->editMenuActions().contains("cut:"));

    ASSERT_TRUE(custom->performEditAction("cut:"));
    EXPECT_EQ(custom->text(), " world");
    EXPECT_EQ(Pasteboard::generalPasteboard().string(), "hello");
    // " world" has 6 units, so this is the caret at the end of the text.
    custom->setSelectedRange({ 6, 0 });
    ASSERT_TRUE(custom->performEditAction("paste:"));
    EXPECT_EQ(custom->text(), " worldhello");

    custom->setSecureTextEntry(true);
    custom->setSelectedRange({ 0, 3 });
    EXPECT_FALSE(custom->performEditAction("copy:")); // secure text never leaves the field
    // The pasteboard still holds the earlier cut, which shows that the refused copy wrote nothing.
    EXPECT_EQ(Pasteboard::generalPasteboard().string(), "hello");
}

TEST_F(TextFieldTest, ThePastedLineLosesItsBreaksAndTraitsReachTheKeyboard)
{
    // The traits are set before the field gains focus, and the keyboard shows them once it does.
    field->setKeyboardType(KeyboardType::EmailAddress);
    field->setReturnKeyType(ReturnKeyType::Search);
    field->setAutocapitalizationType(TextAutocapitalizationType::None);
    field->setAutocorrectionType(TextAutocorrectionType::No);
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(Keyboard::shared().traits().keyboardType, KeyboardType::EmailAddress);
    EXPECT_EQ(Keyboard::shared().traits().returnKeyType, ReturnKeyType::Search);
    EXPECT_EQ(Keyboard::shared().input(), field.get());
    // One insertion with a line break inside. The single-line field drops the break and keeps both
    // letters.
    driver->typeText("a\nb");
    EXPECT_EQ(field->text(), "ab");
}

} // namespace
