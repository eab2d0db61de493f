/*
 * Runs the native field over the page's focused input from its creation to its removal.
 * showKeyboard puts a single-line or multi-line field into the superview, edits pass its text to
 * the tab's input, and hideKeyboard takes it down. Around a zoom, hideInputFieldForZoom hides the
 * field and showInputFieldAfterZoom starts a round of rectangle requests, which resetInputField
 * counts before it lays the field out anew. m_needNoticeCore decides whether an end of editing is
 * told to the engine. m_currentScale is refreshed by scaledInputRect alone, so that call comes
 * before any use of the scale.
 */
#include "webview/view/VqWebContentView.h"

#include "platform/ui/Font.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/controls/Keyboard.h"
#include "webview/view/MTextFieldVq.h"
#include "webview/view/TextFieldVq.h"
#include "webview/view/TabInput.h"
#include "webview/view/TabZoomScroll.h"
#include "webview/view/VqWebView.h"

// The native field laid over the page's focused field: what is typed goes to
// the engine's field, Return and Backspace as key events.

namespace {

// Light yellow, as the page's field shows while edited.
const ui::Color kFieldBackground = ui::Color::fromRgbF(1.0, 1.0, 162.0 / 255.0, 1.0);
// Ten answered input-rectangle requests before the overlay is rebuilt after a zoom.
constexpr int kRequestsBeforeRebuild = 10;

// Modes without a case of their own, 0 and 2 among them, get the default keyboard.
ui::KeyboardType keyboardForMode(int inputMode)
{
    switch (inputMode) {
    case 1:
    case 3:
        return ui::KeyboardType::ASCIICapable;
    case 4:
        return ui::KeyboardType::NumbersAndPunctuation;
    default:
        return ui::KeyboardType::Default;
    }
}

// The page field's input type on top of the mode (single-line fields only).
void applyInputType(ui::TextField& field, int inputType)
{
    // Must run after the mode's keyboard is set: types 0 and 11 keep that keyboard, while an
    // unlisted type replaces it. Mode 4 with type 11 keeps numbers and punctuation and gains a
    // Search key; mode 4 with type 12 ends with the default keyboard.
    switch (inputType) {
    case 0:
        break;
    case 11:
        field.setReturnKeyType(ui::ReturnKeyType::Search);
        break;
    case 13:
        field.setKeyboardType(ui::KeyboardType::EmailAddress);
        break;
    case 14:
        field.setKeyboardType(ui::KeyboardType::NumberPad);
        break;
    case 15:
        field.setKeyboardType(ui::KeyboardType::PhonePad);
        break;
    case 16:
        field.setKeyboardType(ui::KeyboardType::URL);
        break;
    default:
        field.setKeyboardType(ui::KeyboardType::Default);
        break;
    }
}

ui::Size keyboardSize(const ui::Notification& note)
{
    return note.userInfo.value(QString::fromLatin1(ui::KeyboardFrameBeginUserInfoKey)).toRectF().size();
}

} // namespace

void VqWebContentView::startObservingKeyboard()
{
    ui::NotificationCenter& center = ui::NotificationCenter::defaultCenter();
    // Bound to the will-show notification, so keyboardDidShow runs before the keyboard is up.
    // Passing this as the observer lets stopObservingKeyboard remove both entries at once.
    center.addObserver(QString::fromLatin1(ui::KeyboardWillShowNotification), [this](const ui::Notification& note) { keyboardDidShow(note); }, this);
    center.addObserver(QString::fromLatin1(ui::KeyboardWillHideNotification), [this](const ui::Notification& note) { keyboardWillHide(note); }, this);
}

void VqWebContentView::stopObservingKeyboard()
{
    // Observers go first, so that the fields resigning below bring no keyboardWillHide to a view
    // that is being destroyed.
    ui::NotificationCenter::defaultCenter().removeObserversOf(this);
    for (ui::View* field : { static_cast<ui::View*>(m_currentInputField.get()), static_cast<ui::View*>(m_currentMInputField.get()) }) {
        if (!field)
            continue;
        if (auto* single = dynamic_cast<TextFieldVq*>(field)) {
            // Cut before the field resigns, or its end of editing would call back into this view.
            single->setDelegate(nullptr);
            single->setParentView(nullptr);
        } else if (auto* multi = dynamic_cast<MTextFieldVq*>(field)) {
            multi->setDelegate(nullptr);
            multi->setParentView(nullptr);
        }
        field->resignFirstResponder();
        field->removeFromSuperview();
    }
    m_currentInputField = nullptr;
    m_currentMInputField = nullptr;
}

// Turns the engine's input rectangle into the superview's points and stores the scale used. At
// scale 1.5 an input at 10, 20 sized 100 × 30 becomes 15, 30 sized 150 × 45. Without a tab the
// scale is 1 and the rectangle empty.
ui::Rect VqWebContentView::scaledInputRect()
{
    m_currentScale = m_vqWebView ? float(m_vqWebView->zoomScroll().getCurrentScale()) : 1.0f;
    const QRect r = m_vqWebView ? m_vqWebView->input().getInputRect() : QRect();
    return ui::Rect(r.x() * m_currentScale, r.y() * m_currentScale, r.width() * m_currentScale, r.height() * m_currentScale);
}

bool VqWebContentView::hasActiveInputField() const
{
    return m_currentInputField || m_currentMInputField;
}

// Reads the stored font size, padding and scale, so showKeyboard sets them before it calls this.
// The caller still has to set font, keyboard and text, add the field to a view and store it.
ui::RefPtr<TextFieldVq> VqWebContentView::makeTextField(const ui::Rect& frame)
{
    auto field = ui::makeRef<TextFieldVq>(frame);
    field->setAutocapitalizationType(ui::TextAutocapitalizationType::None);
    field->setValue(m_fontSize, m_currentScale, m_paddingLeft);
    field->setAdjustsFontSizeToFitWidth(false);
    field->setBackgroundColor(kFieldBackground);
    field->setClearButtonMode(ui::TextFieldViewMode::Never);
    field->setDelegate(this);
    field->setParentView(this);
    ++m_zPosition;
    field->addAction(ui::ControlEventEditingChanged, [this](ui::Control&, ui::Event*) { inputDataChanged(); });
    return field;
}

void VqWebContentView::showKeyboard(bool secure, bool multiLine, const QString& text, int inputMode, int inputType, float fontSize,
                                    int paddingLeft, const QString& fontName)
{
    // A single-line field being edited, or a multi-line one in any state, stays as it is. A
    // single-line field that is no longer edited is replaced further down.
    if ((m_currentInputField && m_currentInputField->isEditing()) || m_currentMInputField)
        return;
    // The field lies beside this view, not inside it, so nothing can be shown until this view has
    // a superview.
    ui::View* host = superview();
    if (!host)
        return;
    m_needNoticeCore = true;
    const ui::Rect frame = scaledInputRect();
    m_fontSize = fontSize;
    m_paddingLeft = paddingLeft;
    m_fontName = fontName;

    if (multiLine) {
        auto field = ui::makeRef<MTextFieldVq>(frame);
        if (frame.height() < 40) {
            field->setContentInset(ui::EdgeInsets { 5, 0, 0, 0 });
            field->setContentOffset(ui::Point(2, 4));
        } else {
            field->setContentInset(ui::EdgeInsets {});
        }
        field->setFont(ui::Font::systemFontOfSize(m_currentScale * fontSize));
        field->setBackgroundColor(kFieldBackground);
        ++m_zPosition;
        field->setDelegate(this);
        field->setParentView(this);
        field->setKeyboardType(keyboardForMode(inputMode));
        field->setText(text);
        host->addSubview(field);
        // Stored before it takes the focus, because keyboardDidShow ignores the keyboard while no
        // field is stored.
        m_currentMInputField = field;
        field->becomeFirstResponder();
        return;
    }

    ui::RefPtr<TextFieldVq> field = makeTextField(frame);
    field->setReturnKeyType(ui::ReturnKeyType::Go);
    // A low field takes its font size from its height, 20 points giving 15. A higher one uses the
    // page's font at the current scale: size 14 at 1.5 gives 21.
    if (frame.height() <= 20)
        field->setFont(ui::Font::systemFontOfSize(frame.height() * 0.75));
    else
        field->setFont(ui::Font::fontWithName(fontName, m_currentScale * fontSize));
    field->setSecureTextEntry(secure);
    field->setKeyboardType(keyboardForMode(inputMode));
    applyInputType(*field, inputType);
    field->setText(text);
    host->addSubview(field);
    // The check at the top let this field through because its editing had ended; without a
    // delegate it can't call back while it goes.
    if (m_currentInputField && !m_currentInputField->isEditing()) {
        m_currentInputField->setDelegate(nullptr);
        m_currentInputField->removeFromSuperview();
    }
    m_currentInputField = field;
    m_oldRange = ui::TextRange { 0, 0 };
    field->becomeFirstResponder();
}

void VqWebContentView::hideKeyboard()
{
    // The local reference keeps the field alive until the block ends, past the reset of the
    // member.
    if (ui::RefPtr<TextFieldVq> field = m_currentInputField) {
        // Resigns with the delegate still set, so that textFieldShouldEndEditing can tell the
        // engine; the delegate is therefore cut only afterwards.
        field->resignFirstResponder();
        field->setHidden(true);
        field->removeFromSuperview();
        field->setDelegate(nullptr);
        m_currentInputField = nullptr;
        m_needNoticeCore = true;
    }
    if (ui::RefPtr<MTextFieldVq> field = m_currentMInputField) {
        field->resignFirstResponder();
        field->setHidden(true);
        field->removeFromSuperview();
        field->setDelegate(nullptr);
        m_currentMInputField = nullptr;
        m_needNoticeCore = true;
    }
    // Also ends a zoom round under way, so a late resetInputField asks for nothing more.
    m_needResetTextField = false;
    m_count = 0;
}

void VqWebContentView::insertText(const QString& text)
{
    if (!m_vqWebView)
        return;
    QString sent = text;
    // U+2006, the six-per-em space, goes to the page as an ordinary space.
    sent.replace(QChar(0x2006), QChar(0x20));
    m_vqWebView->input().insertTextToCore(sent);
}

void VqWebContentView::deleteBackward()
{
    // Key 2 stands for Backspace, as key 1 does for Return in textFieldShouldReturn.
    if (hasActiveInputField() && m_vqWebView)
        m_vqWebView->input().handleKeyEvent(2);
}

void VqWebContentView::inputDataChanged()
{
    // Sends the field's whole text after an edit, not just the characters typed.
    if (m_currentInputField)
        insertText(m_currentInputField->text());
}

bool VqWebContentView::textFieldShouldChangeCharactersInRange(ui::TextField&, ui::TextRange range, const QString&)
{
    if (range.length != m_oldRange.length)
        deleteBackward();
    m_oldRange = range;
    return true;
}

bool VqWebContentView::textFieldShouldReturn(ui::TextField&)
{
    if (!m_currentInputField)
        return false;
    const ui::ReturnKeyType key = m_currentInputField->returnKeyType();
    // showKeyboard sets Go and input type 11 turns it into Search, so both send the key event.
    if ((key == ui::ReturnKeyType::Search || key == ui::ReturnKeyType::Go) && m_vqWebView)
        m_vqWebView->input().handleKeyEvent(1);
    return true;
}

bool VqWebContentView::textFieldShouldEndEditing(ui::TextField&)
{
    if (m_needNoticeCore && m_vqWebView)
        m_vqWebView->input().noticeKeyboardHide();
    return true;
}

bool VqWebContentView::textViewShouldEndEditing(ui::TextView&)
{
    if (m_needNoticeCore && m_vqWebView)
        m_vqWebView->input().noticeKeyboardHide();
    return true;
}

void VqWebContentView::textViewDidChange(ui::TextView& view)
{
    insertText(view.text());
    // Scrolling is on only while the text is higher than the field. Below that, a field under 50
    // points high also gets its inset removed and its text shifted by 4 points.
    if (view.contentSize().height() > view.frame().height()) {
        view.setScrollEnabled(true);
    } else {
        view.setScrollEnabled(false);
        if (view.frame().height() < 50) {
            view.setContentInset(ui::EdgeInsets {});
            view.setContentOffset(ui::Point(0, 4));
        }
    }
}

// ---- Zoom with an open overlay ----

void VqWebContentView::hideInputFieldForZoom()
{
    if (m_currentInputField)
        m_currentInputField->setHidden(true);
    if (m_currentMInputField)
        m_currentMInputField->setHidden(true);
    if (hasActiveInputField()) {
        // Opens a round for resetInputField; another zoom in the middle of one starts the count
        // over.
        m_needResetTextField = true;
        m_count = 0;
    }
}

void VqWebContentView::showInputFieldAfterZoom()
{
    // Sends the first request of the round; resetInputField carries on from its answer.
    if (m_needResetTextField && m_vqWebView)
        m_vqWebView->input().updateInputRect();
}

void VqWebContentView::resetInputField()
{
    // Every request is answered by another call here: without a field
    // waiting to be laid out again there is nothing to ask for.
    if (!hasActiveInputField() || !m_needResetTextField) {
        m_needResetTextField = false;
        m_count = 0;
        return;
    }
    // The first ten calls of a round each ask again, taking m_count from 0 to 10. The eleventh
    // falls through and uses the rectangle known by then.
    if (m_count < kRequestsBeforeRebuild) {
        ++m_count;
        if (m_vqWebView)
            m_vqWebView->input().updateInputRect();
        return;
    }
    const ui::Rect frame = scaledInputRect();
    // The single-line field is replaced by a new one that copies its text, keys and colours; the
    // reference keeps the old one alive through the swap.
    if (ui::RefPtr<TextFieldVq> old = m_currentInputField) {
        ui::RefPtr<TextFieldVq> field = makeTextField(frame);
        field->setReturnKeyType(old->returnKeyType());
        field->setBackgroundColor(old->backgroundColor());
        field->setFont(ui::Font::fontWithName(m_fontName, m_fontSize * m_currentScale));
        field->setSecureTextEntry(old->isSecureTextEntry());
        field->setKeyboardType(old->keyboardType());
        field->setText(old->text());
        // The old field's end of editing is no keyboard hide for the engine.
        m_needNoticeCore = false;
        {
            // The transfer's scope spans both focus changes, so the old field's resign and the new
            // one's focus must stay inside this block.
            ui::KeyboardTransfer transfer;
            superview()->addSubview(field);
            old->setDelegate(nullptr);
            old->resignFirstResponder();
            old->removeFromSuperview();
            m_currentInputField = field;
            field->becomeFirstResponder();
        }
        m_needResetTextField = false;
        // Switched back on only after the swap, so that the next end of editing is reported again.
        m_needNoticeCore = true;
        m_count = 0;
    } else if (m_currentMInputField) {
        // The multi-line field is reused: it gets the new frame and font and is shown again after
        // the zoom hid it.
        m_currentMInputField->setFrame(frame);
        m_currentMInputField->setFont(ui::Font::fontWithName(m_fontName, m_fontSize * m_currentScale));
        m_currentMInputField->setHidden(false);
        m_needResetTextField = false;
        m_count = 0;
    }
}

// Moves an open field to the input's present place at once, leaving font and visibility alone,
// unlike resetInputField.
void VqWebContentView::checkInputRectChange()
{
    const ui::Rect frame = scaledInputRect();
    if (m_currentInputField)
        m_currentInputField->setFrame(frame);
    if (m_currentMInputField)
        m_currentMInputField->setFrame(frame);
}

// ---- Keyboard avoidance ----

void VqWebContentView::keyboardDidShow(const ui::Notification& note)
{
    // Each content view observes the same notifications, so one without a field has to ignore a
    // keyboard opened for something else.
    if (!hasActiveInputField() || !m_vqWebView)
        return;
    m_vqWebView->input().needScroll(keyboardSize(note));
}

void VqWebContentView::keyboardWillHide(const ui::Notification& note)
{
    if (!m_vqWebView)
        return;
    // Unlike keyboardDidShow this also runs without a field, since the field may be gone by now;
    // the width passed on is then 0.
    double width = 0;
    if (m_currentMInputField)
        width = m_currentMInputField->frame().width();
    else if (m_currentInputField)
        width = m_currentInputField->frame().width();
    m_vqWebView->input().resetScroll(keyboardSize(note), width);
}
