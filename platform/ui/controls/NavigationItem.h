#pragma once
#include <QString>
#include <functional>
#include <vector>

#include "platform/ui/ViewController.h"
#include "platform/ui/controls/BarButtonItem.h"

namespace ui {

// What the bars show for one controller: title (or a title view), the left
// and right buttons of the navigation bar and the toolbar's items.
class NavigationItem {
public:
    QString title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; changed(); }
    View* titleView() const { return m_titleView.get(); }
    void setTitleView(RefPtr<View> view) { m_titleView = std::move(view); changed(); }
    BarButtonItem* leftBarButtonItem() const { return m_left.get(); }
    void setLeftBarButtonItem(RefPtr<BarButtonItem> item, bool animated = false);
    BarButtonItem* rightBarButtonItem() const { return m_right.get(); }
    void setRightBarButtonItem(RefPtr<BarButtonItem> item, bool animated = false);
    bool hidesBackButton() const { return m_hidesBackButton; }
    void setHidesBackButton(bool hides) { m_hidesBackButton = hides; changed(); }
    const std::vector<RefPtr<BarButtonItem>>& toolbarItems() const { return m_toolbarItems; }
    void setToolbarItems(std::vector<RefPtr<BarButtonItem>> items, bool animated = false);

    void setChangeObserver(std::function<void()> observer) { m_observer = std::move(observer); }

private:
    void changed()
    {
        if (m_observer)
            m_observer();
    }

    QString m_title;
    RefPtr<View> m_titleView;
    RefPtr<BarButtonItem> m_left, m_right;
    bool m_hidesBackButton = false;
    std::vector<RefPtr<BarButtonItem>> m_toolbarItems;
    std::function<void()> m_observer;
};

// The controller's navigation item, made on first use. Its title falls back
// to the controller's title.
NavigationItem& navigationItemOf(ViewController& controller);

} // namespace ui
