#pragma once
#include "foundation/bus/IVqController.h"
#include "platform/ui/controls/NavigationController.h"
#include "platform/ui/controls/PopoverController.h"

class EditMyNaviController;

// The navigation slots' forms on the command bus ("MyNavi"): "MyNavi.add"
// adds the current page in a popover at the message's view, "MyNavi.edit"
// fills ("add_navi_from_icon") or edits a slot in a modal sheet. It leaves
// the registry when its popover is dismissed.
class MyNaviController : public IVqController, public ui::PopoverControllerDelegate {
public:
    static void registerControllerClass();

    ~MyNaviController() override;
    void handleMessage(const CommandMessage& message) override;

    void addMyNaviWithPopoverTargetView(ui::View* view, const QString& title, const QString& url);
    void modifyMyNavi(int editType, int pos, const QString& title, const QString& url);
    void popoverControllerDidDismissPopover(ui::PopoverController& popover) override;

    ui::PopoverController* popover() const { return m_popoverController.get(); }
    ui::NavigationController* sheet() const { return m_navController.get(); }
    EditMyNaviController* form() const;

private:
    platform::RefPtr<ui::PopoverController> m_popoverController;
    platform::RefPtr<ui::NavigationController> m_navController;
};
