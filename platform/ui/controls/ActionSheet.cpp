/*
 * Builds a titled column of buttons and shows it either in a popover or centred in a view above a
 * touch catcher. Both ways of showing set m_inPopover first, because the height and the layout
 * depend on it. A button click, or a touch outside, is reported to the delegate and then ends in
 * dismissWithClickedButtonIndex(), which takes down whichever presentation is in use. m_visible
 * guards that path, so one showing produces one pair of dismiss calls. The delegate is a raw
 * pointer and may be null.
 */
#include "platform/ui/controls/ActionSheet.h"

#include "platform/ui/controls/DialogButton.h"

#include <QDebug>

namespace ui {

namespace {
constexpr double Padding = 8;
}

ActionSheet::ActionSheet()
    : View(Rect(0, 0, Width, 0))
    , m_titleLabel(makeRef<Label>())
{
    setBackgroundColor(rgba(40, 40, 40, 0.95));
    m_titleLabel->setBackgroundColor(clearColor());
    m_titleLabel->setTextColor(rgba(200, 200, 200));
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    m_titleLabel->setFont(Font::systemFontOfSize(14));
    m_titleLabel->setNumberOfLines(0);
    m_titleLabel->setLineBreakMode(LineBreakMode::WordWrap);
    addSubview(m_titleLabel);
}

ActionSheet::ActionSheet(const QString& title, ActionSheetDelegate* delegate, const QString& cancelButtonTitle,
                         const QString& destructiveButtonTitle, const QStringList& otherButtonTitles)
    : ActionSheet()
{
    m_delegate = delegate;
    m_titleLabel->setText(title);
    // The order of adding fixes the indices: with a destructive title, two others and a cancel
    // title they are 0, 1, 2 and 3. An empty title adds no button, and the later ones move down by
    // one.
    if (!destructiveButtonTitle.isEmpty())
        setDestructiveButtonIndex(addButtonWithTitle(destructiveButtonTitle));
    for (const QString& other : otherButtonTitles)
        addButtonWithTitle(other);
    if (!cancelButtonTitle.isEmpty())
        m_cancelIndex = addButtonWithTitle(cancelButtonTitle);
}

ActionSheet::~ActionSheet()
{
    if (m_popover) {
        // The listener is a member of this sheet, so the popover must let go of it before the
        // members are destroyed.
        m_popover->setDelegate(nullptr);
        m_popover->dismissPopoverAnimated(false);
    }
}

void ActionSheet::setTitle(const QString& title)
{
    m_titleLabel->setText(title);
    setNeedsLayout();
}

int ActionSheet::addButtonWithTitle(const QString& title)
{
    // The index comes from the button list and is handed back on a click, so it is also the value
    // to use as cancel or destructive index.
    const int index = m_buttons.add(*this, title, [this](int clickedIndex) { clicked(clickedIndex); });
    setNeedsLayout();
    return index;
}

void ActionSheet::setCancelButtonIndex(int index)
{
    m_cancelIndex = index;
    // In a popover the cancel index decides which button is hidden, so changing it moves the rows.
    setNeedsLayout();
}

void ActionSheet::setDestructiveButtonIndex(int index)
{
    // The previous button loses its red before the index moves on, so two buttons are not marked
    // at once. Setting the same index again ends with it red.
    if (Button* old = buttonAtIndex(m_destructiveIndex))
        old->setTitleColor(Color(50, 79, 133), ControlStateNormal);
    m_destructiveIndex = index;
    if (Button* button = buttonAtIndex(index))
        button->setTitleColor(rgba(200, 20, 20), ControlStateNormal);
}

// Must add up the same rows as layoutSubviews(), or the sheet is sized wrongly for its content.
// Without a title, three buttons give 8 + 3 * 52 = 164; in a popover that hides the cancel button,
// 8 + 2 * 52 = 112.
double ActionSheet::contentHeight() const
{
    double y = Padding;
    if (!m_titleLabel->text().isEmpty())
        y += m_titleLabel->sizeThatFits(Size(Width - 2 * Padding, 1000)).height() + Padding;
    for (int i = 0; i < numberOfButtons(); ++i)
        if (!(m_inPopover && i == m_cancelIndex))
            y += ButtonHeight + Padding;
    return y;
}

void ActionSheet::layoutSubviews()
{
    const double inner = Width - 2 * Padding;
    double y = Padding;
    if (!m_titleLabel->text().isEmpty()) {
        const double h = m_titleLabel->sizeThatFits(Size(inner, 1000)).height();
        m_titleLabel->setFrame(Rect(Padding, y, inner, h));
        y += h + Padding;
    }
    for (int i = 0; i < numberOfButtons(); ++i) {
        Button* button = m_buttons.at(i);
        // A popover is cancelled by touching outside it: no cancel button there.
        const bool shown = !(m_inPopover && i == m_cancelIndex);
        button->setHidden(!shown);
        if (!shown)
            continue;
        button->setFrame(Rect(Padding, y, inner, ButtonHeight));
        y += ButtonHeight + Padding;
    }
}

void ActionSheet::willShow()
{
    if (m_delegate)
        m_delegate->willPresentActionSheet(*this);
}

void ActionSheet::showFromRect(const Rect& rect, View* view, bool animated)
{
    if (m_visible)
        return;
    if (!view || !view->window()) {
        qWarning("ActionSheet: the anchor view is not in a window");
        return;
    }
    // The delegate calls below may release the caller's reference to the sheet.
    RefPtr<ActionSheet> keep(this);
    // Set before contentHeight() is called, which leaves the cancel button out on the strength of
    // it.
    m_inPopover = true;
    auto content = makeRef<ViewController>();
    content->setView(RefPtr<View>(this));
    content->setContentSizeForViewInPopover(Size(Width, contentHeight()));
    m_popover = makeRef<PopoverController>(content);
    m_popover->setDelegate(&m_listener);
    willShow();
    m_popover->presentPopoverFromRect(rect, view, PopoverArrowDirectionAny, animated);
    layoutSubviews();
    // Set after the will-present call, so a dismissal requested from that call does nothing.
    m_visible = true;
    if (m_delegate)
        m_delegate->didPresentActionSheet(*this);
}

void ActionSheet::showInView(View* view)
{
    if (m_visible)
        return;
    if (!view || !view->window()) {
        qWarning("ActionSheet: the view to show in is not in a window");
        return;
    }
    RefPtr<ActionSheet> keep(this);
    m_inPopover = false;
    m_catcher = makeRef<TouchCatcherView>([this] { dismissedFromOutside(); });
    m_catcher->setFrame(view->bounds());
    setFrame(Rect(0, 0, Width, contentHeight()));
    // The frame above gives the size at the origin; this moves the sheet to the middle.
    setCenter(view->bounds().center());
    layoutSubviews();
    willShow();
    // The catcher goes in first so that the sheet lies above it and its buttons get their own
    // touches.
    view->addSubview(m_catcher);
    view->addSubview(RefPtr<View>(this));
    m_visible = true;
    if (m_delegate)
        m_delegate->didPresentActionSheet(*this);
}

// If the delegate dismisses the sheet itself during the click call, the dismissal below returns at
// once and the delegate's index stands.
void ActionSheet::clicked(int index)
{
    RefPtr<ActionSheet> keep(this);
    if (m_delegate)
        m_delegate->actionSheetClickedButtonAtIndex(*this, index);
    dismissWithClickedButtonIndex(index, true);
}

// Reached from the popover's listener or from the catcher. The cancel index is reported as if
// clicked, even when it is -1.
void ActionSheet::dismissedFromOutside()
{
    RefPtr<ActionSheet> keep(this);
    if (!m_visible)
        return;
    const int index = m_cancelIndex;
    if (m_delegate)
        m_delegate->actionSheetClickedButtonAtIndex(*this, index);
    dismissWithClickedButtonIndex(index, true);
}

void ActionSheet::dismissWithClickedButtonIndex(int index, bool animated)
{
    if (!m_visible)
        return;
    RefPtr<ActionSheet> keep(this);
    // Cleared before the delegate is told, so a dismissal made from inside its callbacks is
    // ignored.
    m_visible = false;
    if (m_delegate)
        m_delegate->actionSheetWillDismissWithButtonIndex(*this, index);
    if (m_popover) {
        // The popover is moved out and its delegate cleared before it is dismissed, so the
        // dismissal cannot come back through dismissedFromOutside(). The local releases it at the
        // end of the block.
        RefPtr<PopoverController> popover = std::move(m_popover);
        popover->setDelegate(nullptr);
        popover->dismissPopoverAnimated(animated);
    }
    if (m_catcher) {
        // The callback refers to the sheet by raw pointer, so it is cut off before the catcher
        // leaves the tree.
        m_catcher->setOnTouch(nullptr);
        m_catcher->removeFromSuperview();
        m_catcher = nullptr;
        removeFromSuperview();
    }
    if (m_delegate)
        m_delegate->actionSheetDidDismissWithButtonIndex(*this, index);
}

} // namespace ui
