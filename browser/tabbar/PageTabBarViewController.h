#pragma once
#include <vector>

#include "browser/pages/WebProperty.h"
#include "browser/tabbar/TabView.h"
#include "foundation/bus/IVqController.h"
#include "platform/ui/controls/ActionSheet.h"

namespace ui {
class GestureRecognizer;
}

// The "PageTabBar" controller: the 38-point strip of page tabs. It mirrors
// the page manager's notifications and turns taps into page commands; it
// never changes the page list itself.
class PageTabBarViewController : public IVqController, public TabViewDelegate, public ui::ActionSheetDelegate {
public:
    static constexpr double kHeight = 38;

    PageTabBarViewController();
    ~PageTabBarViewController() override;
    static void registerControllerClass();
    // The first tab of a run slides in (tests: one process, many runs).
    static void resetFirstTab();

    void handleMessage(const CommandMessage& message) override;
    ui::View* theView() override { return m_view.get(); }
    void createView() override;
    void changeTheme() override { }

    // TabViewDelegate.
    void addAction() override;
    void selectAction(TabViewItem& item) override;
    void closeAction(TabViewItem& item) override;
    // ActionSheetDelegate.
    void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;

    void longPress(ui::GestureRecognizer& recognizer, TabViewItem* item);
    void resetCloseState();

    TabView* tabView() const { return m_tabView.get(); }
    TabViewItem* hiddenCloseItem() const { return m_hiddenCloseItem.get(); }
    int longPressItemIndex() const { return m_longPressItemIndex; }
    ui::ActionSheet* actionSheet() const { return m_actionSheet.get(); }

private:
    void didAddNewPage(int index, const WebProperty* property);
    void updateTabInfo(const WebProperty* property);
    void didClose(int index, int newActiveIndex);
    platform::RefPtr<ui::Image> iconFor(const WebProperty& property) const;

    platform::RefPtr<ui::View> m_view;
    platform::RefPtr<TabView> m_tabView;
    platform::RefPtr<TabViewItem> m_hiddenCloseItem;
    int m_longPressItemIndex = -1;
    platform::RefPtr<ui::ActionSheet> m_actionSheet;
};
