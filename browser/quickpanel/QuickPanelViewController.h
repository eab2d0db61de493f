#pragma once
#include "browser/quickpanel/QuickPanelView.h"
#include "foundation/bus/IVqController.h"

class WebProperty;

// The "QuickPanel" controller: builds the panel at launch, keeps its close
// and back buttons in step with the pages and moves it between the sides.
class QuickPanelViewController : public IVqController {
public:
    QuickPanelViewController();
    ~QuickPanelViewController() override;
    static void registerControllerClass();

    void handleMessage(const CommandMessage& message) override;
    ui::View* theView() override { return m_quickPanelView.get(); }
    void changeTheme() override { }
    QuickPanelView* quickPanelView() const { return m_quickPanelView.get(); }

private:
    void updateBackButton(const CommandMessage& message);
    void updateBackButton(const WebProperty* property);
    void updateCloseButton();

    platform::RefPtr<QuickPanelView> m_quickPanelView;
};
