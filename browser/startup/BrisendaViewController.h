#pragma once
#include "platform/ui/ViewController.h"

class GlobalController;
class VqRootView;

// The window's root view controller: owns the root view and the command bus
// built on it, answers the rotation question from the bus and turns memory
// warnings into "Global.reduceMemory" for every controller.
class BrisendaViewController : public ui::ViewController {
public:
    BrisendaViewController();
    ~BrisendaViewController() override;

    void loadView() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) override;
    void didReceiveMemoryWarning() override;

    VqRootView* rootView() const { return m_rootView.get(); }
    GlobalController* globalController() const { return m_globalController.get(); }

private:
    platform::RefPtr<VqRootView> m_rootView;
    platform::RefPtr<GlobalController> m_globalController;
};
