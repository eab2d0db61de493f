#pragma once
#include "platform/ui/ViewController.h"
#include "platform/ui/controls/NavigationController.h"

// The rotation rule every screen of the shell applies: any orientation
// before the bus exists or while rotation is allowed, else only the one the
// lock pinned.
bool shellAllowsOrientation(ui::InterfaceOrientation orientation);

// Plain screens of the shell (pictures, text, PDF files).
class VqViewController : public ui::ViewController {
public:
    using ui::ViewController::ViewController;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) override;
};

// Navigation stacks of the shell (settings details, files).
class VqNavigationController : public ui::NavigationController {
public:
    using ui::NavigationController::NavigationController;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) override;
};
