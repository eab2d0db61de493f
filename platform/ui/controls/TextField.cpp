/*
 * Shows, scrolls and edits a line of text, leaving the string and selection to m_editor. Keyboard
 * input and menu actions enter through insertText, deleteBackward and performEditAction; the
 * editor calls back to shouldChange for consent and to changed afterwards. m_editing, set by the
 * responder callbacks, decides which side views show, whether the caret is drawn and whether input
 * is accepted. Changes to text, selection or side views end in keepCaretInView, which only marks
 * the scroll stale, so textScroll measures it when next asked.
 */
#include "platform/ui/controls/TextField.h"

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/controls/Keyboard.h"

#include <QFontMetricsF>
#include <algorithm>

namespace ui {

namespace {
constexpr double ClearButtonSize = 19;
constexpr double SideMargin = 6;
constexpr double CaretWidth = 2;

// Sideways inset of the text; textRectForBounds takes half of it at the top and bottom.
double borderInset(TextBorderStyle style)
{
    switch (style) {
    case TextBorderStyle::None: return 0;
    case TextBorderStyle::Line:
    case TextBorderStyle::Bezel: return 3;
    case TextBorderStyle::RoundedRect: return 7;
    }
    return 0;
}
} // namespace

// The hooks capture this and are only stored here, so no member is used before it is constructed.
TextField::TextField(const Rect& frame)
    : Control(frame)
    , m_editor({ [this](TextRange r, const QString& s) { return shouldChange(r, s); }, [this] { changed(); } })
{
}

TextField::~TextField()
{
    // didResignFirstResponder detaches too; this covers a field destroyed while still attached.
    Keyboard::shared().detach(this);
}

void TextField::setText(const QString& text)
{
    m_editor.buffer().setText(text);
    updateSideViews();
}

void TextField::setSelectedRange(TextRange range)
{
    m_editor.buffer().setSelection(range);
    keepCaretInView();
}

QString TextField::shownText() const
{
    // One mark per UTF-16 unit, so selection offsets fit the masked text too and caretAdvance can
    // cut either at the same place.
    return m_traits.secureTextEntry ? QString(text().size(), QChar(0x25CF)) : text();
}

double TextField::caretAdvance() const
{
    const TextRange selection = selectedRange();
    return QFontMetricsF(m_font.qfont()).horizontalAdvance(shownText().left(selection.end()));
}

void TextField::keepCaretInView()
{
    m_textScrollStale = true;
    setNeedsDisplay();
}

double TextField::textScroll() const
{
    if (!m_textScrollStale)
        return m_textScroll;
    // Cleared before measuring: an editingRectForBounds override that asks for the scroll then
    // gets the stored value instead of recursing.
    m_textScrollStale = false;
    // As little as it takes: the caret at the right edge when it runs past
    // it, at the left when it goes back before the shown part, and no
    // empty room after the text's end.
    const double width = editingRectForBounds(bounds()).width() - CaretWidth;
    if (!m_editing || width <= 0) {
        m_textScroll = 0;
        return 0;
    }
    const double caret = caretAdvance();
    const double whole = QFontMetricsF(m_font.qfont()).horizontalAdvance(shownText());
    // With width 100, text 250 and the caret at its end, scroll goes from 0 to 150. Moving the
    // caret back to 120 gives 120. Deleting text after it until 130 remain caps scroll at 30, and
    // the caret, now shown at 90, still fits.
    double scroll = std::min(m_textScroll, std::max(0.0, whole - width));
    if (caret - scroll > width)
        scroll = caret - width;
    if (caret < scroll)
        scroll = caret;
    m_textScroll = std::max(0.0, scroll);
    return m_textScroll;
}

Rect TextField::caretRect() const
{
    if (!m_editing || selectedRange().length > 0)
        return {};
    const Rect r = editingRectForBounds(bounds());
    const double line = QFontMetricsF(m_font.qfont()).height();
    // Fill has no branch of its own and is placed at the top.
    const double top = m_verticalAlignment == ContentVerticalAlignment::Center ? r.top() + (r.height() - line) / 2
        : m_verticalAlignment == ContentVerticalAlignment::Bottom              ? r.bottom() - line
                                                                               : r.top();
    return Rect(r.left() + caretAdvance() - textScroll(), top, CaretWidth, line);
}

bool TextField::viewShown(TextFieldViewMode mode) const
{
    switch (mode) {
    case TextFieldViewMode::Never: return false;
    case TextFieldViewMode::WhileEditing: return m_editing;
    case TextFieldViewMode::UnlessEditing: return !m_editing;
    case TextFieldViewMode::Always: return true;
    }
    return false;
}

bool TextField::isClearButtonShown() const { return viewShown(m_clearButtonMode) && hasText(); }

void TextField::setLeftView(RefPtr<View> view)
{
    // The by-value reference keeps a view alive when the same one is set again: it is taken out
    // and added back.
    if (m_leftView)
        m_leftView->removeFromSuperview();
    m_leftView = std::move(view);
    if (m_leftView)
        addSubview(m_leftView);
    updateSideViews();
}

void TextField::setRightView(RefPtr<View> view)
{
    if (m_rightView)
        m_rightView->removeFromSuperview();
    m_rightView = std::move(view);
    if (m_rightView)
        addSubview(m_rightView);
    updateSideViews();
}

void TextField::setLeftViewMode(TextFieldViewMode mode)
{
    m_leftViewMode = mode;
    updateSideViews();
}

void TextField::setRightViewMode(TextFieldViewMode mode)
{
    m_rightViewMode = mode;
    updateSideViews();
}

void TextField::updateSideViews()
{
    if (m_leftView) {
        m_leftView->setHidden(!viewShown(m_leftViewMode));
        // By default only the position changes; the size is read back from the view's current
        // frame.
        m_leftView->setFrame(leftViewRectForBounds(bounds()));
    }
    if (m_rightView) {
        m_rightView->setHidden(!viewShown(m_rightViewMode));
        m_rightView->setFrame(rightViewRectForBounds(bounds()));
    }
    keepCaretInView();
}

void TextField::layoutSubviews() { updateSideViews(); }

Rect TextField::leftViewRectForBounds(const Rect& b) const
{
    if (!m_leftView)
        return {};
    const Size s = m_leftView->frame().size();
    return Rect(b.left(), b.top() + (b.height() - s.height()) / 2, s.width(), s.height());
}

Rect TextField::rightViewRectForBounds(const Rect& b) const
{
    if (!m_rightView)
        return {};
    const Size s = m_rightView->frame().size();
    return Rect(b.right() - s.width(), b.top() + (b.height() - s.height()) / 2, s.width(), s.height());
}

Rect TextField::clearButtonRectForBounds(const Rect& b) const
{
    double right = b.right() - SideMargin;
    if (m_rightView && viewShown(m_rightViewMode))
        right = rightViewRectForBounds(b).left() - SideMargin;
    return Rect(right - ClearButtonSize, b.top() + (b.height() - ClearButtonSize) / 2, ClearButtonSize, ClearButtonSize);
}

Rect TextField::textRectForBounds(const Rect& b) const
{
    const double inset = borderInset(m_borderStyle);
    double left = b.left() + inset, right = b.right() - inset;
    if (m_leftView && viewShown(m_leftViewMode))
        left = std::max(left, leftViewRectForBounds(b).right());
    if (m_rightView && viewShown(m_rightViewMode))
        right = std::min(right, rightViewRectForBounds(b).left());
    // For bounds 200 by 30 with a rounded border and no side views, the text spans 7 to 193; the
    // button starts at 200 - 6 - 19 = 175, so the width is 168 and the height 30 - 7 = 23.
    if (isClearButtonShown())
        right = std::min(right, clearButtonRectForBounds(b).left());
    const double v = inset / 2;
    return Rect(left, b.top() + v, std::max(0.0, right - left), std::max(0.0, b.height() - 2 * v));
}

bool TextField::canBecomeFirstResponder() const { return isEnabled(); }

bool TextField::canResignFirstResponder() const
{
    // Asked even while leaving the window, so the delegate hears the question although its answer
    // is then overridden.
    const bool allowed = !m_delegate || m_delegate->textFieldShouldEndEditing(const_cast<TextField&>(*this));
    // Leaving the window ends editing whatever the delegate answers, so no
    // typing goes into a field nobody sees.
    return allowed || m_leavingWindow;
}

bool TextField::becomeFirstResponder()
{
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder())
        return false;
    if (m_delegate && !m_delegate->textFieldShouldBeginEditing(*this))
        return false;
    KeyboardTransfer transfer;
    return Control::becomeFirstResponder();
}

void TextField::didBecomeFirstResponder()
{
    // The delegate or an action may drop the last reference to the field; this one holds it until
    // the method ends.
    RefPtr<TextField> keep(this);
    // Set first, because updateSideViews and the delegate's view of isEditing depend on it.
    m_editing = true;
    if (m_clearsOnBegin)
        m_editor.buffer().setText(QString());
    updateSideViews();
    if (m_delegate)
        m_delegate->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(ControlEventEditingDidBegin);
    // Comes last, so traits the delegate changes in textFieldDidBeginEditing are the ones passed
    // on.
    Keyboard::shared().attach(this, m_traits);
}

void TextField::didResignFirstResponder()
{
    RefPtr<TextField> keep(this);
    m_editing = false;
    updateSideViews();
    if (m_delegate)
        m_delegate->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(ControlEventEditingDidEnd);
    Keyboard::shared().detach(this);
}

bool TextField::shouldChange(TextRange range, const QString& replacement)
{
    return !m_delegate || m_delegate->textFieldShouldChangeCharactersInRange(*this, range, replacement);
}

void TextField::changed()
{
    // Layout is brought up to date before listeners run: they may read the text, caret or side
    // views.
    updateSideViews();
    sendActionsForControlEvents(ControlEventEditingChanged);
    NotificationCenter::defaultCenter().post(TextFieldTextDidChangeNotification, {}, {}, this);
}

void TextField::insertText(const QString& text)
{
    if (!m_editing)
        return;
    RefPtr<TextField> keep(this);
    // A lone line break is the Return key: it is never inserted, and the end-on-exit action is
    // sent unless the delegate says no.
    if (text == QLatin1String("\n")) {
        if (!m_delegate || m_delegate->textFieldShouldReturn(*this))
            sendActionsForControlEvents(ControlEventEditingDidEndOnExit);
        return;
    }
    // One line: line breaks inside pasted or typed text are dropped.
    QString line = text;
    // "a\r\nb" becomes "ab"; text made only of breaks becomes empty, which TextEditor::insert
    // ignores.
    line.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    m_editor.insert(line);
}

void TextField::deleteBackward()
{
    if (m_editing)
        m_editor.deleteBackward();
}

void TextField::clear()
{
    if (m_delegate && !m_delegate->textFieldShouldClear(*this))
        return;
    if (!hasText())
        return;
    // The buffer runs no hooks, so changed is called by hand; the delegate gets
    // textFieldShouldClear in place of the should-change question.
    m_editor.buffer().setText(QString());
    changed();
}

bool TextField::canPerformAction(const QString& action, Responder*) const
{
    return m_editing && m_editor.canPerform(action, m_traits.secureTextEntry);
}

QStringList TextField::editMenuActions() const
{
    QStringList shown;
    // Goes through the virtual method, so an override shapes both the menu and performEditAction.
    for (const QString& action : TextEditor::editActions())
        if (canPerformAction(action, nullptr))
            shown << action;
    return shown;
}

bool TextField::performEditAction(const QString& action)
{
    if (!canPerformAction(action, nullptr))
        return false;
    RefPtr<TextField> keep(this);
    return m_editor.perform(action, m_traits.secureTextEntry);
}

void TextField::willMoveToWindow(Window* newWindow)
{
    Control::willMoveToWindow(newWindow);
    if (newWindow || !isFirstResponder())
        return;
    RefPtr<TextField> keep(this);
    // Makes canResignFirstResponder say yes for this one call.
    m_leavingWindow = true;
    resignFirstResponder();
    m_leavingWindow = false;
}

void TextField::touchesEnded(const TouchList& touches, Event& event)
{
    RefPtr<TextField> keep(this);
    // Settled before the base call, so layout changes it sets off do not alter what was hit.
    const bool inside = !touches.empty() && bounds().contains(touches.front()->locationInView(this));
    // Six points more on each side turn the 19-point button into a 31-point target. Without
    // editing, a tap there begins editing instead.
    const bool onClear = inside && m_editing && isClearButtonShown()
        && clearButtonRectForBounds(bounds()).adjusted(-6, -6, 6, 6).contains(touches.front()->locationInView(this));
    Control::touchesEnded(touches, event);
    if (onClear)
        clear();
    else if (inside && !m_editing)
        becomeFirstResponder();
}

void TextField::drawRect(GraphicsContext& context, const Rect&)
{
    const Rect b = bounds();
    if (m_borderStyle != TextBorderStyle::None) {
        context.setStrokeColor(rgba(128, 128, 128));
        context.setLineWidth(1);
        if (m_borderStyle == TextBorderStyle::RoundedRect) {
            context.beginPath();
            // A stroke straddles its path, so half a point inwards keeps the 1-point line within
            // the border rectangle.
            context.addRoundedRect(borderRectForBounds(b).adjusted(0.5, 0.5, -0.5, -0.5), 6);
            context.strokePath();
        } else {
            context.strokeRect(borderRectForBounds(b).adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }
    int flags = m_alignment == TextAlignment::Center ? Qt::AlignHCenter
        : m_alignment == TextAlignment::Right        ? Qt::AlignRight
                                                     : Qt::AlignLeft;
    flags |= m_verticalAlignment == ContentVerticalAlignment::Center ? Qt::AlignVCenter
        : m_verticalAlignment == ContentVerticalAlignment::Bottom    ? Qt::AlignBottom
                                                                     : Qt::AlignTop;
    const double scroll = textScroll();
    if (hasText() && m_editing && scroll > 0) {
        // Moved sideways: the text from its start, cut at the rectangle.
        const Rect r = editingRectForBounds(b);
        const double whole = QFontMetricsF(m_font.qfont()).horizontalAdvance(shownText());
        context.saveGState();
        context.clipToRect(r);
        // With a text rectangle 102 wide, scroll 150 and text 250, this is 252 wide, room for all
        // the text and the caret. Left alignment is forced because the scroll is measured from the
        // text's start.
        context.drawText(shownText(), Rect(r.left() - scroll, r.top(), std::max(r.width() + scroll, whole + CaretWidth), r.height()),
            m_font.qfont(), m_textColor, (flags & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft);
        context.restoreGState();
    } else if (hasText()) {
        context.drawText(shownText(), m_editing ? editingRectForBounds(b) : textRectForBounds(b), m_font.qfont(), m_textColor, flags);
    } else if (!m_placeholder.isEmpty()) {
        context.drawText(m_placeholder, placeholderRectForBounds(b), m_font.qfont(), rgba(178, 178, 178), flags);
    }
    if (isClearButtonShown()) {
        context.setFillColor(rgba(178, 178, 178));
        context.fillEllipseInRect(clearButtonRectForBounds(b));
    }
    // Drawn last, on top of the text; caretRect is empty when there is nothing to draw.
    if (const Rect caret = caretRect(); !caret.isEmpty()) {
        context.setFillColor(rgba(66, 107, 242));
        context.fillRect(caret);
    }
}

} // namespace ui
