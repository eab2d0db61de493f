/*
 * Ties the scrolling view, the text editor and the on-screen keyboard together. Typing arrives in
 * insertText and deleteBackward and goes to m_editor, which was given two callbacks: one puts the
 * should-change question to the delegate, the other runs changed() to resize, repaint and notify.
 * Gaining and losing first responder switch m_editing, and typing and edit actions are ignored
 * while it is off. Delegate calls can release the view, so several methods hold a reference to it
 * while they run.
 */
#include "platform/ui/controls/TextView.h"

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/controls/Keyboard.h"

namespace ui {

namespace {
constexpr double TextInset = 8;
}

TextView::TextView(const Rect& frame)
    : ScrollView(frame)
    , m_editor({ [this](TextRange r, const QString& s) {
                    // With no delegate the answer is yes, so a bare text view is editable.
                    return !m_delegate || m_delegate->textViewShouldChangeTextInRange(*this, r, s);
                },
                 [this] { changed(); } })
{
}

TextView::~TextView()
{
    // The keyboard was handed this raw pointer when editing began, so it is taken back even if the
    // view dies while editing.
    Keyboard::shared().detach(this);
}

void TextView::setDelegate(TextViewDelegate* delegate)
{
    m_delegate = delegate;
    // The base class keeps its own pointer for the scrolling messages, so both must change
    // together.
    ScrollView::setDelegate(delegate);
}

void TextView::setText(const QString& text)
{
    // Writes straight to the buffer, so this method asks the delegate nothing and posts no
    // notification, unlike typing.
    m_editor.buffer().setText(text);
    updateContentSize();
    setNeedsDisplay();
}

void TextView::setSelectedRange(TextRange range)
{
    m_editor.buffer().setSelection(range);
    // Sent even when the new range equals the old one, as nothing is compared.
    if (m_delegate)
        m_delegate->textViewDidChangeSelection(*this);
}

void TextView::setFont(const Font& font)
{
    m_font = font;
    updateContentSize();
    setNeedsDisplay();
}

void TextView::setEditable(bool on)
{
    // Set before resigning, because canBecomeFirstResponder reads it. Typing is gated by m_editing
    // and not by this flag, so the keyboard has to be given up here.
    m_editable = on;
    if (!on)
        resignFirstResponder();
}

void TextView::updateContentSize()
{
    const double width = bounds().width();
    // Text wraps inside the insets: a view 200 wide wraps at 184, and text 30 high gives a content
    // size of 200 × 46. drawRect must use the same wrap width, or the drawn lines would not match
    // this height.
    const Size text = m_font.sizeOfText(this->text(), width - 2 * TextInset, LineBreakMode::WordWrap, 0);
    setContentSize(Size(width, text.height() + 2 * TextInset));
}

void TextView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    // A new width wraps the text differently, so the height is measured again on each layout.
    updateContentSize();
}

bool TextView::canResignFirstResponder() const
{
    // The delegate is asked even when the view is leaving its window; its answer just doesn't
    // count then. The cast is there because delegates take a non-const view.
    const bool allowed = !m_delegate || m_delegate->textViewShouldEndEditing(const_cast<TextView&>(*this));
    // Leaving the window ends editing whatever the delegate answers, so no
    // typing goes into a field nobody sees.
    return allowed || m_leavingWindow;
}

bool TextView::becomeFirstResponder()
{
    // Checked first so that a second tap or call doesn't ask the delegate again.
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder())
        return false;
    if (m_delegate && !m_delegate->textViewShouldBeginEditing(*this))
        return false;
    // Lives until the function returns, so it spans the whole base class call.
    KeyboardTransfer transfer;
    return ScrollView::becomeFirstResponder();
}

void TextView::didBecomeFirstResponder()
{
    RefPtr<TextView> keep(this);
    // Set before the delegate is told, so isEditing() is already true inside its callback. The
    // keyboard comes last and so gets traits the delegate changed there.
    m_editing = true;
    if (m_delegate)
        m_delegate->textViewDidBeginEditing(*this);
    Keyboard::shared().attach(this, m_traits);
}

void TextView::didResignFirstResponder()
{
    RefPtr<TextView> keep(this);
    // Cleared first, so text inserted from the did-end callback is dropped.
    m_editing = false;
    if (m_delegate)
        m_delegate->textViewDidEndEditing(*this);
    Keyboard::shared().detach(this);
}

void TextView::changed()
{
    // Measured before anyone is told, so the delegate and the observers read a content size that
    // fits the new text.
    updateContentSize();
    setNeedsDisplay();
    if (m_delegate)
        m_delegate->textViewDidChange(*this);
    NotificationCenter::defaultCenter().post(TextViewTextDidChangeNotification, {}, {}, this);
}

void TextView::insertText(const QString& text)
{
    if (m_editing)
        m_editor.insert(text);
}

void TextView::deleteBackward()
{
    if (m_editing)
        m_editor.deleteBackward();
}

bool TextView::canPerformAction(const QString& action, Responder*) const
{
    return m_editing && m_editor.canPerform(action, false);
}

QStringList TextView::editMenuActions() const
{
    QStringList shown;
    // Asks through the virtual canPerformAction, so a subclass that refuses an action also removes
    // it from the menu. The order is the editor's.
    for (const QString& action : TextEditor::editActions())
        if (canPerformAction(action, nullptr))
            shown << action;
    return shown;
}

bool TextView::performEditAction(const QString& action)
{
    // Checked again here, since editing may have ended after the menu was built.
    if (!canPerformAction(action, nullptr))
        return false;
    RefPtr<TextView> keep(this);
    return m_editor.perform(action, false);
}

void TextView::willMoveToWindow(Window* newWindow)
{
    ScrollView::willMoveToWindow(newWindow);
    // Only a move to no window ends editing here; a move to another window leaves the responder
    // alone.
    if (newWindow || !isFirstResponder())
        return;
    // The did-end callback may drop the last reference, and the flag is still written after it.
    RefPtr<TextView> keep(this);
    m_leavingWindow = true;
    resignFirstResponder();
    m_leavingWindow = false;
}

void TextView::touchesEnded(const TouchList& touches, Event& event)
{
    RefPtr<TextView> keep(this);
    ScrollView::touchesEnded(touches, event);
    // Only the first touch counts, and it must lift inside the view. A view already editing is
    // left as it is.
    if (!touches.empty() && bounds().contains(touches.front()->locationInView(this)) && !m_editing)
        becomeFirstResponder();
}

void TextView::drawRect(GraphicsContext& context, const Rect&)
{
    // Alignments other than center and right draw as left.
    const int align = m_alignment == TextAlignment::Center ? Qt::AlignHCenter
        : m_alignment == TextAlignment::Right              ? Qt::AlignRight
                                                           : Qt::AlignLeft;
    const Size content = contentSize();
    context.drawText(text(), Rect(TextInset, TextInset, content.width() - 2 * TextInset, content.height()),
                     m_font.qfont(), m_textColor, align | Qt::AlignTop | Qt::TextWordWrap);
}

} // namespace ui
