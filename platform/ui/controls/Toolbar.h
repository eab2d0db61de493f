#pragma once
#include <vector>

#include "platform/ui/View.h"
#include "platform/ui/controls/BarButtonItem.h"

namespace ui {

// A row of bar button items; flexible spaces share the width left over.
class Toolbar : public View {
public:
    static constexpr double Height = 44;

    explicit Toolbar(const Rect& frame = {});
    ~Toolbar() override;

    const std::vector<RefPtr<BarButtonItem>>& items() const { return m_items; }
    void setItems(std::vector<RefPtr<BarButtonItem>> items, bool animated = false);
    // The view showing an item, or null (spaces, items not shown).
    View* viewForItem(const BarButtonItem* item) const;

    void layoutSubviews() override;

private:
    void rebuild();

    std::vector<RefPtr<BarButtonItem>> m_items;
    std::vector<RefPtr<View>> m_views; // one per item, null for spaces
};

} // namespace ui
