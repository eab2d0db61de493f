/*
 * Displays one navigation item at a time. showItems discards the views of the previous item,
 * builds or fetches those of the new one and ends with layoutSubviews, which places the buttons
 * from the edges inwards and gives the title what is left. The title label is created once and
 * stays for the life of the bar.
 */
#include "platform/ui/controls/NavigationBar.h"

#include "platform/ui/Button.h"

namespace ui {

namespace {
constexpr double Margin = 5;
}

NavigationBar::NavigationBar(const Rect& frame)
    : View(frame)
    , m_title(makeRef<Label>())
{
    setBackgroundColor(rgba(109, 132, 162));
    m_title->setBackgroundColor(clearColor());
    m_title->setTextColor(whiteColor());
    m_title->setFont(Font::boldSystemFontOfSize(20));
    m_title->setTextAlignment(TextAlignment::Center);
    addSubview(m_title);
}

void NavigationBar::showItems(NavigationItem* top, const QString& backTitle, bool hasBack, std::function<void()> onBack)
{
    // The pointers are cleared as well as the views removed, because layoutSubviews takes a
    // non-null pointer to mean a view is in use.
    for (RefPtr<View>* v : { &m_titleView, &m_left, &m_right, &m_back }) {
        if (*v)
            (*v)->removeFromSuperview();
        *v = nullptr;
    }
    m_title->setText(top ? top->title() : QString());
    if (!top)
        return;
    if (top->titleView()) {
        // Added after the label and so in front of it; the label keeps its text underneath.
        m_titleView = RefPtr<View>(top->titleView());
        addSubview(m_titleView);
    }
    // The item's own left button takes the place of the back button, so at most one of m_left and
    // m_back is set.
    if (top->leftBarButtonItem()) {
        m_left = makeBarItemView(*top->leftBarButtonItem());
    } else if (hasBack && !top->hidesBackButton()) {
        auto back = makeRef<Button>(ButtonType::RoundedRect);
        back->setTitle(backTitle.isEmpty() ? QStringLiteral("Back") : backTitle, ControlStateNormal);
        back->addAction(ControlEventTouchUpInside, [onBack](Control&, Event*) {
            if (onBack)
                onBack();
        });
        // Only the size lasts, as layoutSubviews sets the position. The width is the title's plus
        // 24 but at least 60: a title 50 wide gives 74, one 20 wide gives 60.
        back->setFrame(Rect(0, 7, std::max(60.0, back->sizeThatFits(Size(200, 30)).width() + 24), 30));
        m_back = back;
    }
    if (top->rightBarButtonItem())
        m_right = makeBarItemView(*top->rightBarButtonItem());
    for (RefPtr<View>* v : { &m_left, &m_back, &m_right })
        if (*v)
            addSubview(*v);
    layoutSubviews();
}

void NavigationBar::layoutSubviews()
{
    const Rect b = bounds();
    double left = Margin, right = b.width() - Margin;
    for (View* v : { m_left.get(), m_back.get() }) {
        if (!v)
            continue;
        const Size s = v->frame().size();
        v->setFrame(Rect(left, (b.height() - s.height()) / 2, s.width(), s.height()));
        left += s.width() + Margin;
    }
    if (m_right) {
        const Size s = m_right->frame().size();
        m_right->setFrame(Rect(right - s.width(), (b.height() - s.height()) / 2, s.width(), s.height()));
        right -= s.width() + Margin;
    }
    // The title stays centred on the bar while it fits between the buttons.
    const double half = std::max(0.0, std::min(b.width() / 2 - left, right - b.width() / 2));
    // half is the smaller free space on either side of the middle. On a bar 320 wide with a back
    // button of 60 and no right button, left is 70 and right is 315, so half is min(90, 155) = 90
    // and the title spans 70 to 250.
    const Rect title(b.width() / 2 - half, 0, 2 * half, b.height());
    m_title->setFrame(title);
    // A title view keeps its own size and is centred without regard to the buttons.
    if (m_titleView) {
        const Size s = m_titleView->frame().size();
        m_titleView->setFrame(Rect(b.width() / 2 - s.width() / 2, (b.height() - s.height()) / 2, s.width(), s.height()));
    }
}

} // namespace ui
