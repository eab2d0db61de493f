#pragma once
#include <QString>

#include "platform/ui/controls/ActionSheet.h"
#include "port/window/WindowCommands.h"
#include "webview/view/VqContextMenuDelegate.h"

// The link, image and navigation-slot menu of a long press: the engine's
// items (a copy) become an action sheet at the pressed point; a tapped
// button becomes one call on the tab view that asked. One per process.
class VqContextMenuController : public ui::ActionSheetDelegate {
public:
    static VqContextMenuController& sharedController();
    ~VqContextMenuController() override;

    VqContextMenuDelegate* delegate() const { return m_delegate; }
    void setDelegate(VqContextMenuDelegate* delegate) { m_delegate = delegate; }
    // Null while no menu set them.
    QString imageUrl() const { return m_imageUrl; }
    QString linkUrl() const { return m_linkUrl; }
    ui::ActionSheet* menu() const { return m_menu.get(); }

    void showContextMenuAtPoint(ui::Point point, const ContextMenuRecord& data, ui::View* view, bool isHomePage);
    void dismissContextMenu();
    void clear();
    static QString truncateLongUrl(const QString& url);
    // The button title of an item tag; empty for tags that get no button.
    static QString titleForTag(int tag);

    void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;

private:
    VqContextMenuController() = default;

    platform::RefPtr<ui::ActionSheet> m_menu;
    VqContextMenuDelegate* m_delegate = nullptr;
    QString m_imageUrl;
    QString m_linkUrl;
    // The navigation slot the menu was opened on, as the engine copied it.
    int m_slot = -1;
    QString m_slotTitle;
    QString m_slotUrl;
};
