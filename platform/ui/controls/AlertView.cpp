/*
 * Shows a message box with buttons above a dimming overlay in the key window. show() lays the
 * alert out, centres it and adds both views, then returns; a click later goes through clicked() to
 * the delegate and on to dismissWithClickedButtonIndex(), which removes them again. m_visible
 * separates the two states: a second show() and a repeated dismissal are ignored. The height
 * follows from the texts and the number of buttons, so layoutSubviews() sets the alert's own
 * bounds as well as its children's frames.
 */
#include "platform/ui/controls/AlertView.h"

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/DialogButton.h"

#include <QDebug>

namespace ui {

namespace {
constexpr double Padding = 12;
constexpr double ButtonHeight = 43;
constexpr double Gap = 8;
} // namespace

AlertView::AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate,
                     const QString& cancelButtonTitle, const QStringList& otherButtonTitles)
    : View(Rect(0, 0, Width, 120))
    , m_delegate(delegate)
    , m_titleLabel(makeRef<Label>())
    , m_messageLabel(makeRef<Label>())
{
    setBackgroundColor(rgba(20, 40, 90, 0.92));
    for (Label* label : { m_titleLabel.get(), m_messageLabel.get() }) {
        label->setBackgroundColor(clearColor());
        label->setTextColor(whiteColor());
        label->setTextAlignment(TextAlignment::Center);
        label->setNumberOfLines(0);
        label->setLineBreakMode(LineBreakMode::WordWrap);
        addSubview(RefPtr<View>(label));
    }
    m_titleLabel->setFont(Font::boldSystemFontOfSize(18));
    m_messageLabel->setFont(Font::systemFontOfSize(16));
    m_messageLabel->setTag(MessageTag);
    m_titleLabel->setText(title);
    m_messageLabel->setText(message);
    // Added first so that it gets index 0. With an empty cancel title the first other button takes
    // index 0 and the cancel index stays -1.
    if (!cancelButtonTitle.isEmpty())
        m_cancelIndex = addButtonWithTitle(cancelButtonTitle);
    for (const QString& other : otherButtonTitles)
        addButtonWithTitle(other);
}

AlertView::~AlertView() = default;

void AlertView::setTitle(const QString& title)
{
    m_titleLabel->setText(title);
    setNeedsLayout();
}

void AlertView::setMessage(const QString& message)
{
    m_messageLabel->setText(message);
    setNeedsLayout();
}

int AlertView::addButtonWithTitle(const QString& title)
{
    // The list hands the same index back on a click, so the delegate can compare it with the value
    // returned here.
    const int index = m_buttons.add(*this, title, [this](int clickedIndex) { clicked(clickedIndex); });
    setNeedsLayout();
    return index;
}

void AlertView::layoutSubviews()
{
    const double inner = Width - 2 * Padding;
    double y = Padding;
    if (!m_titleLabel->text().isEmpty()) {
        const double h = m_titleLabel->sizeThatFits(Size(inner, 1000)).height();
        m_titleLabel->setFrame(Rect(Padding, y, inner, h));
        y += h + Gap;
    } else {
        // An empty label still gets a frame at the current height, so nothing of an earlier text
        // keeps its space and views placed by the label find a valid position.
        m_titleLabel->setFrame(Rect(Padding, y, inner, 0));
    }
    if (!m_messageLabel->text().isEmpty()) {
        const double h = m_messageLabel->sizeThatFits(Size(inner, 1000)).height();
        m_messageLabel->setFrame(Rect(Padding, y, inner, h));
        y += h + Gap;
    } else {
        m_messageLabel->setFrame(Rect(Padding, y, inner, 0));
    }
    // Two buttons side by side, else one under another.
    if (numberOfButtons() == 2) {
        // The inner width is 284 - 24 = 260, so two buttons are 126 wide at x 12 and 146, and the
        // second ends at 272, leaving the same padding on the right.
        const double w = (inner - Gap) / 2;
        m_buttons.at(0)->setFrame(Rect(Padding, y, w, ButtonHeight));
        m_buttons.at(1)->setFrame(Rect(Padding + w + Gap, y, w, ButtonHeight));
        y += ButtonHeight + Gap;
    } else {
        for (int i = 0; i < numberOfButtons(); ++i) {
            m_buttons.at(i)->setFrame(Rect(Padding, y, inner, ButtonHeight));
            y += ButtonHeight + Gap;
        }
    }
    const Point c = center();
    // The last row has added a gap, which is swapped for the bottom padding. With a title 22 high,
    // a message 20 high and two buttons, y runs 12, 42, 70, 121 and the height becomes 125.
    setBounds(Rect(0, 0, Width, y + Padding - Gap));
    // Restoring the centre makes a change in height spread evenly above and below.
    setCenter(c);
}

void AlertView::show()
{
    if (m_visible)
        return;
    Window* window = Window::keyWindow();
    View* container = TouchCatcherView::containerFor(window);
    if (!container) {
        qWarning("AlertView: no key window to show the alert in");
        return;
    }
    RefPtr<AlertView> keep(this);
    // Blocks the views below without dismissing anything.
    m_overlay = makeRef<TouchCatcherView>(nullptr);
    m_overlay->setFrame(container->bounds());
    m_overlay->setBackgroundColor(rgba(0, 0, 0, 0.4));
    // Run directly so that the alert has its final height before it is centred and the delegate
    // sees it.
    layoutSubviews();
    setCenter(container->bounds().center());
    if (m_delegate)
        m_delegate->willPresentAlertView(*this);
    // The overlay goes in first, so it covers the container's earlier views but lies under the
    // alert.
    container->addSubview(m_overlay);
    container->addSubview(RefPtr<View>(this));
    // Set after the will-present call, so a dismissal requested from that call has no effect.
    m_visible = true;
    if (m_delegate)
        m_delegate->didPresentAlertView(*this);
}

// The click is reported before the dismissal. If the delegate has already dismissed the alert by
// then, the second dismissal returns at once and no callback is repeated.
void AlertView::clicked(int index)
{
    RefPtr<AlertView> keep(this);
    if (m_delegate)
        m_delegate->alertViewClickedButtonAtIndex(*this, index);
    dismissWithClickedButtonIndex(index, true);
}

void AlertView::dismissWithClickedButtonIndex(int index, bool)
{
    if (!m_visible)
        return;
    // Removing the alert may drop the last other reference, and the did-dismiss call still needs
    // it.
    RefPtr<AlertView> keep(this);
    // Cleared before the callbacks, so a dismissal made from inside them does not run this
    // sequence again.
    m_visible = false;
    if (m_delegate)
        m_delegate->alertViewWillDismissWithButtonIndex(*this, index);
    // A field of the alert that has the keyboard gives it up.
    if (auto* focused = dynamic_cast<View*>(Responder::firstResponder()); focused && focused->isDescendantOfView(this))
        focused->resignFirstResponder();
    m_overlay->removeFromSuperview();
    m_overlay = nullptr;
    removeFromSuperview();
    if (m_delegate)
        m_delegate->alertViewDidDismissWithButtonIndex(*this, index);
}

void AlertView::drawRect(GraphicsContext& context, const Rect&)
{
    context.setStrokeColor(whiteColor());
    context.setLineWidth(2);
    context.beginPath();
    // The inset of 1 is half the line width, so the stroke falls wholly inside the bounds instead
    // of losing its outer half.
    context.addRoundedRect(bounds().adjusted(1, 1, -1, -1), 10);
    context.strokePath();
}

} // namespace ui
