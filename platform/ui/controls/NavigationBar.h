#pragma once
#include <functional>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/controls/NavigationItem.h"

namespace ui {

// The bar over a navigation stack: the top item's title (or title view), its
// left button or a back button titled after the item below, its right button.
// Other views may be added to it (a segmented control).
class NavigationBar : public View {
public:
    static constexpr double Height = 44;

    explicit NavigationBar(const Rect& frame = {});

    // top: the item shown; back: the one below it (null at the root).
    void showItems(NavigationItem* top, const QString& backTitle, bool hasBack, std::function<void()> onBack);
    Label* titleLabel() const { return m_title.get(); }
    View* leftView() const { return m_left.get(); }
    View* rightView() const { return m_right.get(); }
    // The back button shown, else null.
    View* backView() const { return m_back.get(); }

    void layoutSubviews() override;

private:
    RefPtr<Label> m_title;
    RefPtr<View> m_titleView, m_left, m_right, m_back;
};

} // namespace ui
