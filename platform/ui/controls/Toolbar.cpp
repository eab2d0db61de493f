/*
 * Shows bar button items in a row and keeps them current. Each item gets an observer that calls
 * rebuild(), which makes all the views afresh and lays them out. m_views runs parallel to m_items,
 * so both must change together before layout or lookup reads them by index.
 */
#include "platform/ui/controls/Toolbar.h"

namespace ui {

namespace {
constexpr double Spacing = 10;
}

Toolbar::Toolbar(const Rect& frame)
    : View(frame)
{
    setBackgroundColor(rgba(109, 132, 162));
}

Toolbar::~Toolbar()
{
    for (auto& item : m_items)
        item->setChangeObserver(nullptr);
}

void Toolbar::setItems(std::vector<RefPtr<BarButtonItem>> items, bool)
{
    // The observers capture this toolbar and items can outlive it. Old ones are cleared before new
    // ones are set, so an item in both lists stays observed.
    for (auto& item : m_items)
        item->setChangeObserver(nullptr);
    m_items = std::move(items);
    for (auto& item : m_items)
        item->setChangeObserver([this] { rebuild(); });
    rebuild();
}

void Toolbar::rebuild()
{
    for (auto& view : m_views)
        if (view)
            view->removeFromSuperview();
    m_views.clear();
    for (auto& item : m_items) {
        RefPtr<View> view = makeBarItemView(*item);
        if (view)
            addSubview(view);
        // Null is stored too, to keep the indexes aligned.
        m_views.push_back(view);
    }
    layoutSubviews();
}

View* Toolbar::viewForItem(const BarButtonItem* item) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == item)
            return m_views[i].get();
    return nullptr;
}

void Toolbar::layoutSubviews()
{
    const double width = bounds().width(), height = bounds().height();
    double fixed = Spacing;
    int flexible = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->isFlexibleSpace())
            ++flexible;
        else
            fixed += (m_views[i] ? m_views[i]->frame().width() : m_items[i]->width()) + Spacing;
    }
    // At width 320 with views 50 and 60 wide around one flexible space, fixed is 140 and the share
    // 180: the views start at 10 and 250. When the items don't fit, the share is 0.
    const double share = flexible ? std::max(0.0, width - fixed) / flexible : 0;
    double x = Spacing;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->isFlexibleSpace()) {
            x += share;
            continue;
        }
        if (View* view = m_views[i].get()) {
            const Size s = view->frame().size();
            view->setFrame(Rect(x, (height - s.height()) / 2, s.width(), s.height()));
            x += s.width() + Spacing;
        } else {
            x += m_items[i]->width() + Spacing;
        }
    }
}

} // namespace ui
