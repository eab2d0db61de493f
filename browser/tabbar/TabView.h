#pragma once
#include <vector>

#include "browser/tabbar/TabViewItem.h"
#include "platform/core/Lifetime.h"
#include "platform/ui/controls/ScrollView.h"

class TabViewDelegate {
public:
    virtual ~TabViewDelegate() = default;
    virtual void addAction() = 0;
    virtual void selectAction(TabViewItem& item) = 0;
    virtual void closeAction(TabViewItem& item) = 0;
};

// A horizontal strip of overlapping tabs in a scroll area with an add button
// at its right end. Tab i starts at (tab width - overlap) * i.
class TabView : public ui::View {
public:
    explicit TabView(const ui::Rect& frame);
    ~TabView() override;

    void setFrame(const ui::Rect& frame) override;

    // An index below -1 is ignored; -1 or past the end appends.
    void insertItem(platform::RefPtr<TabViewItem> item, int index, bool animated);
    void removeItem(TabViewItem* item, int newSelectedIndex, bool animated);
    void removeItemByIndex(int index, int newSelectedIndex, bool animated);
    void setCurrentItem(int index, bool animated);
    TabViewItem* getItem(int index) const;
    int getIndexByItem(const TabViewItem* item) const;
    TabViewItem* getCurrentItem() const { return m_currentItem; }
    // The selected tab's index, -1 when none.
    int currentItem() const { return getIndexByItem(m_currentItem); }
    void visibleToIndex(int index, bool animated);
    void visibleToItem(TabViewItem* item, bool animated);
    void layoutTabItemsFromIndex(int index, bool animated);
    void layoutAddButton(bool animated);
    void adgustScrollSize();
    void adgustFrame();
    ui::Rect calcItemFrame(int index) const;
    double calcScrollContentWidth() const;
    // How far a scrolling strip reaches under the add button's fade.
    double fadeOverlap() const;

    const std::vector<platform::RefPtr<TabViewItem>>& tabItems() const { return m_tabItems; }
    ui::Button* addButton() const { return m_addButton.get(); }
    ui::ImageView* addButtonBackground() const { return m_addButtonBackground.get(); }
    ui::ScrollView* tabScroll() const { return m_tabScroll.get(); }
    ui::View* inactiveBarView() const { return m_inactiveBarView.get(); }
    ui::Size itemSize() const { return m_itemSize; }

    platform::RefPtr<ui::Image> iconBkImage, closeImage, closeHighlightImage, activeBkImage, inactiveBkImage, highlightBkImage;
    double overlapping = 0;
    TabViewDelegate* delegate = nullptr;

    // A double tap where no tab or button takes the touch adds a page.
    void touchesBegan(const ui::TouchList& touches, ui::Event& event) override;

private:
    void drawItem(TabViewItem& item, bool active);
    void selectAction(ui::Control& sender, ui::Event* event);
    void closeAction(ui::Control& sender);
    TabViewItem* itemOfPart(const ui::View& part) const;

    platform::RefPtr<ui::Button> m_addButton;
    std::vector<platform::RefPtr<TabViewItem>> m_tabItems;
    TabViewItem* m_currentItem = nullptr;
    platform::RefPtr<ui::View> m_inactiveBarView;
    ui::Size m_itemSize;
    platform::RefPtr<ui::ImageView> m_addButtonBackground;
    platform::RefPtr<ui::ScrollView> m_tabScroll;
    platform::RunLoop::TimerId m_startTimer = 0;
    platform::Lifetime m_lifetime;
};
