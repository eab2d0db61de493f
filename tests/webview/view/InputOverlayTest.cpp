// The native field over a page's focused field, on a real engine page served
// on loopback: where it lies, which keyboard it asks for, what reaches the
// page, and how the page moves out of the keyboard's way.
#include "tests/webview/view/FixturePeerTabTest.h"

#include "tests/webview/WebviewTestSupport.h"

#include "platform/ui/Application.h"
#include "platform/ui/DesktopInput.h"
#include "platform/ui/InputDriver.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/GestureDispatcher.h"
#include "platform/ui/controls/Keyboard.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"
#include "webview/view/MTextFieldVq.h"
#include "webview/view/TextFieldVq.h"
#include "webview/view/TileBackdropScrollView.h"
#include "webview/view/VqWebContentView.h"

#include <QMouseEvent>
#include <QWebElement>
#include <cstring>

using namespace tabtest;

namespace {

// Builds the text event DesktopInput gets for typed characters. The zeroed event supplies the
// terminating null, because at most size - 1 bytes are copied; longer text is cut at that length.
SDL_Event sdlText(const char* utf8)
{
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    return e;
}

// Only the type and the keycode are set; modifiers and the repeat count stay zero from the memset,
// so the key arrives as a plain press.
SDL_Event sdlKey(SDL_Keycode key)
{
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    return e;
}

// Puts one tab in a key window on the test clock. The tests then either focus a field in the page,
// and let the engine ask for the overlay, or call the content view's methods directly to reach one
// rule at a time. The views list holds the tab; view and content are plain pointers that are no
// longer valid once TearDown has cleared that list.
class InputOverlay : public FixturePeerTabTest {
protected:
    void SetUp() override
    {
        FixturePeerTabTest::SetUp();
        // The test clock goes in before the window and the tab are made, and TearDown restores the
        // real one as its last step, so both live on one clock from start to end.
        platform::Clock::useTestClock();
        ui::Screen::mainScreen().reset();
        ui::Keyboard::shared().reset();
        ui::GestureDispatcher::install();
        window = ui::makeRef<ui::Window>(ui::Screen::mainScreen().bounds());
        window->makeKeyAndVisible();
        view = makeView();
        // makeView returns a plain pointer and leaves the reference at the end of the inherited
        // views list, so back() is the tab just made.
        window->addSubview(views.back());
        // The page agent shows the tab: its engine window becomes active.
        view->wrapper()->setVisible(true);
        settle();
        content = view->contentView();
    }
    void TearDown() override
    {
        // The window refers to its subviews too, so each tab is taken out of it before the list is
        // cleared; clearing the list alone would leave the tab in the window.
        for (auto& v : views)
            v->removeFromSuperview();
        views.clear();
        window = nullptr;
        ui::Keyboard::shared().reset();
        ui::Application::shared().reset();
        // FixturePeerTabTest has no TearDown of its own, so naming the class above it skips
        // nothing.
        TabViewTest::TearDown();
        platform::Clock::useRealClock();
    }
    // Loads the fixture as a mobile page, laid out at the screen's width. The result is the
    // engine's own success flag; tests assert it first, because looking up a field on a failed
    // page would only give misleading later failures.
    bool load(const std::string& file = "dialogs.html")
    {
        // Field positions are checked at zoom 1.
        const bool ok = loadIntoTab(view, file, true);
        settle();
        return ok;
    }
    QString evaluate(const QString& script) { return porttest::evaluate(view->coreWebView(), script); }
    // The id is pasted into the script unescaped, so it must not contain quotes. The same holds
    // for focus and pageBox.
    QString valueOf(const char* id) { return evaluate(QStringLiteral("document.getElementById('%1').value").arg(QLatin1String(id))); }
    // Focuses by script, without a tap. The engine reacts by asking the tab for the overlay, and
    // settling afterwards is what lets a test read the current field straight after this call.
    void focus(const char* id)
    {
        evaluate(QStringLiteral("document.getElementById('%1').focus()").arg(QLatin1String(id)));
        settle();
    }
    // Returns the element's box in page units relative to the viewport, so it moves with
    // scrolling. The script joins four numbers, and "8,40,200,22" becomes Rect(8, 40, 200, 22). A
    // number that is absent or unreadable becomes 0 and does not fail here.
    ui::Rect pageBox(const char* id)
    {
        const QStringList v = evaluate(QStringLiteral("(function(){var r=document.getElementById('%1').getBoundingClientRect();"
                                                      "return [r.left,r.top,r.width,r.height].join(',');})()")
                                           .arg(QLatin1String(id)))
                                  .split(QLatin1Char(','));
        return ui::Rect(v.value(0).toDouble(), v.value(1).toDouble(), v.value(2).toDouble(), v.value(3).toDouble());
    }
    // A click on the element on the engine thread: the engine focuses the
    // field and asks the tab for the overlay (window command 10).
    void tapElement(const char* id)
    {
        // Earlier work is finished before the box is measured, otherwise a late layout could move
        // the element away from the point clicked.
        settle();
        const QPoint at = pageBox(id).center().toPoint();
        CWebView* engineWindow = view->coreWebView();
        porttest::onEngine([&] {
            // Qt's buttons argument is the state after the event: the left button is held during
            // the press and no button is held at the release.
            QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            engineWindow->page()->event(&press);
            engineWindow->page()->event(&release);
        });
        settle();
    }
    // Zooms the scroll view and then reports it to the engine. The maximum is raised first so that
    // the zooms used here, up to 2, lie within the limit. Without the last call the view would be
    // zoomed while the engine still worked with the old scale.
    void zoomTo(double zoom)
    {
        view->scrollView()->setMaximumZoomScale(4);
        view->scrollView()->setZoomScale(zoom);
        // As a user's zoom ends: the engine hears of the zoom and the place.
        view->zoomScroll().zoomView();
    }
    // Turns an engine rectangle into scroll view points by multiplying all four numbers, without
    // rounding: (10, 20, 30, 40) at 1.5 gives (15, 30, 45, 60).
    ui::Rect scaled(const QRect& r, double s) { return ui::Rect(r.x() * s, r.y() * s, r.width() * s, r.height() * s); }
    // Copies the logged commands of one type in the order they were sent. The log keeps growing
    // until it is cleared, so counts taken from here are totals since the last clear.
    std::vector<Sent> sentOf(uint32_t type)
    {
        std::vector<Sent> out;
        for (const Sent& s : EngineLog::instance().sent())
            if (s.type == type)
                out.push_back(s);
        return out;
    }

    ui::RefPtr<ui::Window> window;
    VqWebView* view = nullptr;
    VqWebContentView* content = nullptr;
};


} // namespace

// ---- The two field classes ----

TEST_F(InputOverlay, TheFieldsEditingAreaLinesUpWithThePage)
{
    auto field = ui::makeRef<TextFieldVq>(ui::Rect(0, 0, 200, 30));
    // The line height is read before setValue is called, and the expected values use it for each
    // scale: the scale multiplies the padding but does not change this height.
    const double line = field->font().lineHeight();
    // dx is padding times scale and dy is half of what the line leaves of the height. Padding 4 at
    // scale 1.5 gives 6 on both sides, so 188 of the 200 points stay for text. A field 10 points
    // taller than its line gets 5 above and 5 below, and one exactly as tall gets 0.
    struct Case {
        int padding;
        float scale;
        double height;
        double dx, dy;
    } cases[] = {
        { 4, 1.5f, 30, 6, (30 - line) * 0.5 },
        { 0, 1.0f, line + 10, 0, 5 },
        { 3, 2.0f, line, 6, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.padding);
        field->setFrame(ui::Rect(0, 0, 200, c.height));
        field->setValue(12, c.scale, c.padding);
        const ui::Rect bounds(0, 0, 200, c.height);
        EXPECT_EQ(field->editingRectForBounds(bounds), ui::Rect(c.dx, c.dy, 200 - 2 * c.dx, c.height - 2 * c.dy));
    }
    // A font size of 0 still reads back as 12, while the scale and the padding take the values
    // passed.
    field->setValue(0, 3, 7);
    EXPECT_EQ(field->fontSize(), 12);
    EXPECT_EQ(field->scale(), 3);
    EXPECT_EQ(field->padding(), 7);
}

TEST_F(InputOverlay, NeitherFieldOffersTheReplacePrompt)
{
    auto single = ui::makeRef<TextFieldVq>(ui::Rect(0, 0, 200, 30));
    auto multi = ui::makeRef<MTextFieldVq>(ui::Rect(0, 80, 200, 60));
    window->addSubview(single);
    window->addSubview(multi);
    single->setText(QStringLiteral("some text"));
    multi->setText(QStringLiteral("some text"));
    // These actions are compared with the base class's answer, called by its qualified name to
    // bypass the override. The test therefore needs no knowledge of what the base allows for the
    // present selection, only that the override leaves it alone.
    const QStringList others { "selectAll:", "select:", "copy:", "cut:", "paste:" };
    single->becomeFirstResponder();
    EXPECT_FALSE(single->canPerformAction(QStringLiteral("promptForReplace:"), nullptr));
    for (const QString& action : others)
        EXPECT_EQ(single->canPerformAction(action, nullptr), single->ui::TextField::canPerformAction(action, nullptr)) << action.toStdString();
    multi->becomeFirstResponder();
    EXPECT_FALSE(multi->canPerformAction(QStringLiteral("promptForReplace:"), nullptr));
    for (const QString& action : others)
        EXPECT_EQ(multi->canPerformAction(action, nullptr), multi->ui::TextView::canPerformAction(action, nullptr)) << action.toStdString();
    multi->resignFirstResponder();
    single->removeFromSuperview();
    multi->removeFromSuperview();
}

// ---- The overlay ----

TEST_F(InputOverlay, TheKeyboardFollowsTheModeAndTheInputType)
{
    ASSERT_TRUE(load());
    // With input type 0 the mode alone picks the keyboard: 1 gives ASCII and 4 gives numbers with
    // punctuation. A type with its own keyboard wins over the mode, so mode 4 with type 14 becomes
    // the number pad and mode 1 with type 12 becomes the default keyboard. Type 11 keeps the ASCII
    // keyboard of mode 1 but changes the return key to Search.
    struct Case {
        int mode;
        int inputType;
        ui::KeyboardType keyboard;
        ui::ReturnKeyType returnKey;
    } cases[] = {
        { 0, 13, ui::KeyboardType::EmailAddress, ui::ReturnKeyType::Go },
        { 1, 11, ui::KeyboardType::ASCIICapable, ui::ReturnKeyType::Search },
        { 3, 17, ui::KeyboardType::Default, ui::ReturnKeyType::Go },
        { 1, 0, ui::KeyboardType::ASCIICapable, ui::ReturnKeyType::Go },
        { 4, 0, ui::KeyboardType::NumbersAndPunctuation, ui::ReturnKeyType::Go },
        { 4, 14, ui::KeyboardType::NumberPad, ui::ReturnKeyType::Go },
        { 0, 15, ui::KeyboardType::PhonePad, ui::ReturnKeyType::Go },
        { 0, 16, ui::KeyboardType::URL, ui::ReturnKeyType::Go },
        { 1, 12, ui::KeyboardType::Default, ui::ReturnKeyType::Go },
    };
    for (const Case& c : cases) {
        // Puts both numbers in the trace: mode 4 with type 14 reads 414.
        SCOPED_TRACE(c.mode * 100 + c.inputType);
        content->showKeyboard(false, false, QStringLiteral("x"), c.mode, c.inputType, 16, 0, QStringLiteral("sans"));
        // Held here: hiding the keyboard lets the view go.
        const platform::RefPtr<TextFieldVq> field = content->currentInputField();
        ASSERT_TRUE(field);
        EXPECT_EQ(field->keyboardType(), c.keyboard);
        EXPECT_EQ(field->returnKeyType(), c.returnKey);
        EXPECT_EQ(field->autocapitalizationType(), ui::TextAutocapitalizationType::None);
        EXPECT_EQ(field->clearButtonMode(), ui::TextFieldViewMode::Never);
        EXPECT_TRUE(field->isFirstResponder());
        content->hideKeyboard();
        EXPECT_EQ(content->currentInputField(), nullptr);
        EXPECT_EQ(field->superview(), nullptr);
    }
    // The second flag asks for the multi-line field. There the mode decides even with type 13,
    // which gives the e-mail keyboard in the single-line field above.
    content->showKeyboard(false, true, QStringLiteral("x"), 4, 13, 16, 0, QStringLiteral("sans"));
    ASSERT_NE(content->currentMInputField(), nullptr);
    EXPECT_EQ(content->currentMInputField()->keyboardType(), ui::KeyboardType::NumbersAndPunctuation);
    content->hideKeyboard();
}

TEST_F(InputOverlay, ASmallFieldUsesTheSystemFontAtThreeQuartersOfItsHeight)
{
    ASSERT_TRUE(load());
    zoomTo(1.0);
    focus("tiny");
    ASSERT_NE(content->currentInputField(), nullptr);
    const double height = content->currentInputField()->frame().height();
    // Keeps the fixture's field on the small side of the 20 point limit. A height of 16, for
    // instance, would give a 12 point system font.
    ASSERT_LE(height, 20);
    EXPECT_EQ(content->currentInputField()->font().qfont(), ui::Font::systemFontOfSize(height * 0.75).qfont());
    content->hideKeyboard();
    // The hide is finished before the zoom changes and another field takes the focus, so the two
    // overlays do not overlap.
    settle();

    zoomTo(1.5);
    focus("q");
    ASSERT_NE(content->currentInputField(), nullptr);
    // Above 20 points the page's own font size applies, multiplied by the zoom.
    EXPECT_GT(content->currentInputField()->frame().height(), 20);
    EXPECT_EQ(content->currentInputField()->font().qfont().pixelSize(), 24); // the page's 16px at the zoom
    EXPECT_EQ(content->currentInputField()->scale(), 1.5f);
    content->hideKeyboard();
}

TEST_F(InputOverlay, TypedTextReachesThePageWithPlainSpaces)
{
    ASSERT_TRUE(load());
    focus("q");
    ASSERT_TRUE(content->hasActiveInputField());
    // U+2006 is a narrow space that text input can insert in place of an ordinary one. The page
    // must get U+0020, or the value would look right and yet not equal "a b".
    content->insertText(QStringLiteral("a") + QChar(0x2006) + QStringLiteral("b"));
    EXPECT_EQ(valueOf("q"), "a b");
    content->hideKeyboard();
}

// The Backspace guess: a change of the replaced range's length sends one.
TEST_F(InputOverlay, BackspaceIsSentWhenTheReplacedRangeChanges)
{
    recordCommands({ { 5, recordingEntry<EngineKeyEvent>("keyEvent") } });
    ASSERT_TRUE(load());
    content->showKeyboard(false, false, QStringLiteral("ab"), 0, 0, 16, 0, QStringLiteral("sans"));
    TextFieldVq& field = *content->currentInputField();
    // A range is a place and a length, and only a change of the length counts. A new field starts
    // from length 0, so the first step sends nothing; 0 to 1 sends one Backspace and 1 back to 0
    // sends another. Moving from place 2 to 3 at length 0 sends none. The counts add up because
    // the log is not cleared between steps.
    struct Step {
        const char* what;
        ui::TextRange range;
        size_t backspaces; // so far
    } steps[] = {
        { "type", { 2, 0 }, 0 },
        { "delete", { 2, 1 }, 1 },
        { "type", { 2, 0 }, 2 },
        { "type", { 3, 0 }, 2 },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // The answer stays true at each step: sending Backspace to the engine does not stop the
        // native field from making its own edit.
        EXPECT_TRUE(content->textFieldShouldChangeCharactersInRange(field, s.range, QStringLiteral("x")));
        settle();
        std::vector<Sent> downs;
        // Command 5 carries other key events too, so only key downs are counted.
        for (const Sent& k : sentOf(5))
            if (k.op == EngineKeyEvent::KeyDown)
                downs.push_back(k);
        EXPECT_EQ(downs.size(), s.backspaces);
        for (const Sent& k : downs)
            EXPECT_EQ(k.code, 8);
    }
    content->hideKeyboard();
}

// After a zoom the field waits hidden; it is rebuilt at the new zoom once ten
// rectangle requests were answered, and moved at once by a rectangle check.
TEST_F(InputOverlay, AFieldHiddenForAZoomIsRebuiltOnTheEleventhAnswer)
{
    recordCommands({ { 115, recordingEntry<int>("computeInputRect") } });
    ASSERT_TRUE(load());
    zoomTo(1.0);
    focus("q"); // the engine lays the field over it
    ASSERT_NE(content->currentInputField(), nullptr);
    // Held by reference because the rebuild takes this field out of the view, and the test still
    // compares against it and reads its superview afterwards.
    ui::RefPtr<TextFieldVq> first(content->currentInputField());
    // These three settings differ from what the engine asked for, so finding them on the new field
    // shows that they were copied from the old one.
    first->setSecureTextEntry(true);
    first->setKeyboardType(ui::KeyboardType::EmailAddress);
    first->setText(QStringLiteral("abc"));
    const int z = content->zPosition();
    content->hideInputFieldForZoom();
    EXPECT_TRUE(first->isHidden());
    zoomTo(2.0);
    content->showInputFieldAfterZoom();
    settle();
    // Showing the field again sends the first request. Each of the ten answers below then sends
    // another, which makes 11 in all while the old field stays in place.
    EXPECT_EQ(sentOf(115).size(), 1u);
    for (int answer = 1; answer <= 10; ++answer) {
        content->resetInputField();
        EXPECT_EQ(content->currentInputField(), first.get());
    }
    settle();
    EXPECT_EQ(sentOf(115).size(), 11u);
    // Cleared just before the eleventh answer, so the empty checks further down cover only what
    // the rebuild itself sends.
    EngineLog::instance().clear();
    content->resetInputField();
    TextFieldVq* rebuilt = content->currentInputField();
    ASSERT_NE(rebuilt, first.get());
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_FALSE(rebuilt->isHidden());
    EXPECT_TRUE(rebuilt->isFirstResponder());
    EXPECT_TRUE(rebuilt->isSecureTextEntry());
    EXPECT_EQ(rebuilt->keyboardType(), ui::KeyboardType::EmailAddress);
    EXPECT_EQ(rebuilt->text(), "abc");
    EXPECT_EQ(rebuilt->scale(), 2.0f);
    // Building the replacement raises the content view by one more step.
    EXPECT_EQ(content->zPosition(), z + 1);
    EXPECT_EQ(rebuilt->frame(), scaled(view->input().getInputRect(), 2.0));
    settle();
    // Replacing the field is no keyboard hide for the engine, and nothing more is asked.
    EXPECT_TRUE(sentOf(6).empty());
    EXPECT_TRUE(sentOf(115).empty());

    zoomTo(1.5);
    // Unlike the wait above, this takes effect within the call: the frame is compared without
    // settling, and the field is moved and not rebuilt.
    content->checkInputRectChange();
    EXPECT_EQ(rebuilt->frame(), scaled(view->input().getInputRect(), 1.5));
    content->hideKeyboard();
}

// An answer with no field waiting asks nothing more: otherwise the shell and
// the engine would ask each other for ever.
TEST_F(InputOverlay, AnAnswerWithoutAWaitingFieldAsksNothing)
{
    recordCommands({ { 115, recordingEntry<int>("computeInputRect") } });
    ASSERT_TRUE(load());
    content->resetInputField();
    focus("q");
    ASSERT_TRUE(content->hasActiveInputField());
    content->resetInputField(); // not hidden for a zoom
    // Hiding for a zoom begins a wait and hiding the keyboard has to end it. If the wait outlived
    // its field, the next answer would send a request.
    content->hideInputFieldForZoom();
    content->hideKeyboard();
    content->resetInputField(); // the field went meanwhile
    settle();
    EXPECT_TRUE(sentOf(115).empty());
}

// ---- End to end ----

TEST_F(InputOverlay, ATappedFieldTakesTypedTextAndReturnSubmits)
{
    ASSERT_TRUE(load());
    zoomTo(1.0);
    tapElement("q");
    TextFieldVq* field = content->currentInputField();
    ASSERT_NE(field, nullptr);
    // The field lies inside the scroll view, so it moves together with the page.
    EXPECT_EQ(field->superview(), view->scrollView());
    EXPECT_EQ(field->frame(), scaled(view->input().getInputRect(), 1.0));
    // Page box and field frame can be compared directly only because the zoom is 1 and the page is
    // not scrolled.
    const ui::Rect box = pageBox("q");
    EXPECT_TRUE(box.contains(field->frame().center())) << box.x() << "," << box.y();
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(ui::Keyboard::shared().isVisible());
    EXPECT_FALSE(field->isSecureTextEntry());
    EXPECT_FALSE(view->input().isShiftedForKeyboard()); // above the keyboard

    ui::DesktopInput desktop(*window);
    for (const char* letter : { "a", "b", "c" })
        desktop.handle(sdlText(letter), ui::Size(768, 1024), 0);
    settle();
    // The native field and the page are both read before Return is sent, because submitting the
    // form leaves this page and field is a plain pointer.
    EXPECT_EQ(field->text(), "abc");
    EXPECT_EQ(valueOf("q"), "abc");

    desktop.handle(sdlKey(SDLK_RETURN), ui::Size(768, 1024), 0);
    settle();
    // The request reaches the peer's log some time after the key press, so the log is polled.
    // Finding the typed text in the address shows that the page submitted its own copy of the
    // value.
    ASSERT_TRUE(webviewtest::pumpUntil([&] {
        for (const std::string& line : s_peer->requests())
            if (line.find("/submit?q=abc") != std::string::npos)
                return true;
        return false;
    }));
}

TEST_F(InputOverlay, APasswordFieldEntersSecretlyAndEndingTheEditBlursThePage)
{
    ASSERT_TRUE(load());
    zoomTo(1.0);
    tapElement("pw");
    TextFieldVq* field = content->currentInputField();
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isSecureTextEntry());
    EXPECT_EQ(evaluate(QStringLiteral("document.activeElement.id")), "pw");
    // Ends the edit from the shell's side. The blur has to travel to the engine, so the active
    // element is polled and not read once.
    field->resignFirstResponder();
    settle();
    ASSERT_TRUE(webviewtest::pumpUntil([&] { return evaluate(QStringLiteral("document.activeElement.id")) != "pw"; }));
}

// A field the keyboard would cover is shifted so its bottom ends 60 points
// above it, and put back when the keyboard hides; a field as wide as the
// screen moves at once.
TEST_F(InputOverlay, ALowFieldIsShiftedAboveTheKeyboardAndRestored)
{
    ASSERT_TRUE(load());
    struct Case {
        const char* id;
        double zoom;
        bool multiLine;
        bool animated; // the engine's field is at most the page's width: zoomed in, it is wider than the screen
    } cases[] = { { "ta", 1.0, true, true }, { "wide", 1.1, false, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        zoomTo(c.zoom);
        // The earlier case leaves its zoom and place behind, so each case starts again from the
        // top of the page.
        view->scrollView()->setContentOffset(ui::Point(0, 0));
        const ui::Point before = view->scrollView()->contentOffset();
        focus(c.id);
        ASSERT_EQ(content->hasActiveInputField(), true);
        EXPECT_EQ(content->currentMInputField() != nullptr, c.multiLine);
        const QRect r = view->wrapper()->inputRect();
        const QPoint p = view->wrapper()->inputOrigin();
        // The field's bottom in points, less the limit at 940 minus the keyboard's height, plus
        // the gap of 60. If the keyboard were 300 high, a bottom at 900 would give 900 - 640 + 60
        // = 320. The int conversion drops a fraction, and the tab's own shift has to agree with
        // that exactly.
        const int shift = int(c.zoom * r.height() + c.zoom * p.y() - (940 - ui::Keyboard::portraitHeight) + 60);
        ASSERT_GT(shift, 0);
        // Checks the case itself: at zoom 1.1 a field 768 wide measures 844.8 points, which takes
        // the branch without animation.
        EXPECT_EQ(c.zoom * r.width() >= 768, !c.animated);
        EXPECT_TRUE(view->input().isShiftedForKeyboard());
        EXPECT_EQ(view->input().keyboardShift(), shift);
        EXPECT_EQ(view->scrollView()->contentInset().bottom, ui::Keyboard::portraitHeight);
        // Read before any time passes. The animated case may still be on its way here and is
        // compared only after the wait below.
        if (!c.animated)
            EXPECT_EQ(view->scrollView()->contentOffset(), ui::Point(before.x(), before.y() + shift));
        ui::InputDriver(*window).wait(0.5);
        EXPECT_EQ(view->scrollView()->contentOffset(), ui::Point(before.x(), before.y() + shift));

        content->hideKeyboard();
        ui::InputDriver(*window).wait(0.5);
        settle();
        EXPECT_FALSE(view->input().isShiftedForKeyboard());
        EXPECT_EQ(view->scrollView()->contentOffset(), before);
        EXPECT_EQ(view->scrollView()->contentInset().bottom, 0);
    }
}

TEST_F(InputOverlay, AFieldAboveTheKeyboardScrollsNothing)
{
    ASSERT_TRUE(load());
    zoomTo(1.0);
    // Here the inset and the offset both have to stay untouched, since a keyboard that covers
    // nothing must not move the page.
    const ui::Point before = view->scrollView()->contentOffset();
    focus("q");
    ASSERT_TRUE(content->hasActiveInputField());
    EXPECT_FALSE(view->input().isShiftedForKeyboard());
    EXPECT_EQ(view->scrollView()->contentOffset(), before);
    EXPECT_EQ(view->scrollView()->contentInset().bottom, 0);
    content->hideKeyboard();
}
