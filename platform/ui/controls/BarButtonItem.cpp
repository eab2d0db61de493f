/*
 * Holds the state of a bar item and turns it into the view a bar shows. Setters store the new
 * value and then call the one observer, so a bar can rebuild what it shows. A tap travels back the
 * other way, from the built button through trigger() to the item's action.
 */
#include "platform/ui/controls/BarButtonItem.h"

namespace ui {

namespace {
QString systemTitle(BarButtonSystemItem item)
{
    switch (item) {
    case BarButtonSystemItem::Done: return QStringLiteral("Done");
    case BarButtonSystemItem::Cancel: return QStringLiteral("Cancel");
    case BarButtonSystemItem::Edit: return QStringLiteral("Edit");
    case BarButtonSystemItem::Save: return QStringLiteral("Save");
    case BarButtonSystemItem::Add: return QStringLiteral("+");
    // Both space items end here and get an empty title.
    default: return {};
    }
}
} // namespace

BarButtonItem::BarButtonItem(const QString& title, BarButtonItemStyle style, Action action)
    : m_title(title), m_style(style), m_action(std::move(action))
{
}

BarButtonItem::BarButtonItem(RefPtr<Image> image, BarButtonItemStyle style, Action action)
    : m_image(std::move(image)), m_style(style), m_action(std::move(action))
{
}

// Done and Save get the Done style; the other system items, spaces included, get Bordered.
BarButtonItem::BarButtonItem(BarButtonSystemItem item, Action action)
    : m_title(systemTitle(item))
    , m_style(item == BarButtonSystemItem::Done || item == BarButtonSystemItem::Save ? BarButtonItemStyle::Done
                                                                                     : BarButtonItemStyle::Bordered)
    , m_system(item)
    , m_action(std::move(action))
{
}

BarButtonItem::BarButtonItem(RefPtr<View> customView)
    : m_customView(std::move(customView))
{
}

void BarButtonItem::changed()
{
    if (m_observer)
        m_observer();
}

void BarButtonItem::setTitle(const QString& title)
{
    m_title = title;
    changed();
}

void BarButtonItem::setStyle(BarButtonItemStyle style)
{
    m_style = style;
    changed();
}

void BarButtonItem::setEnabled(bool enabled)
{
    m_enabled = enabled;
    changed();
}

void BarButtonItem::trigger()
{
    if (!m_enabled || !m_action)
        return;
    // The action may drop the last outside reference to this item, so one is held until the call
    // returns.
    RefPtr<BarButtonItem> keep(this);
    Action action = m_action; // may replace itself
    action(*this);
}

} // namespace ui

#include "platform/ui/Button.h"

namespace ui {

RefPtr<View> makeBarItemView(BarButtonItem& item)
{
    // A custom view wins over everything else and is returned as it is, without a tap handler or
    // frame from here.
    if (item.customView())
        return RefPtr<View>(item.customView());
    if (item.isSpace())
        return nullptr;
    auto button = makeRef<Button>(item.style() == BarButtonItemStyle::Plain ? ButtonType::Custom : ButtonType::RoundedRect);
    button->setTitle(item.title(), ControlStateNormal);
    if (item.image())
        button->setImage(item.image(), ControlStateNormal);
    button->setEnabled(item.isEnabled());
    // The handler owns a reference, so the item lives at least as long as the button's action.
    RefPtr<BarButtonItem> keep(&item);
    button->addAction(ControlEventTouchUpInside, [keep](Control&, Event*) { keep->trigger(); });
    // A title that measures 50 wide gives 70, one of 20 gives 44. A positive item width replaces
    // this result, even when it is below 44.
    const double fitted = std::max(44.0, button->sizeThatFits(Size(200, 30)).width() + 20);
    button->setFrame(Rect(0, 7, item.width() > 0 ? item.width() : fitted, 30));
    return button;
}

} // namespace ui
