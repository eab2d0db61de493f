/*
 * Both controller classes pass the rotation question to one shared function, so plain screens and
 * navigation stacks give the same answer.
 */
#include "browser/root/VqViewController.h"

#include "browser/root/AppChrome.h"
#include "foundation/bus/GlobalController.h"

bool shellAllowsOrientation(ui::InterfaceOrientation orientation)
{
    GlobalController* bus = GlobalController::instance();
    // The pinned orientation counts only while rotation is locked: with 3 pinned, 3 passes and 1
    // is refused.
    return !bus || AppChrome::canRotate() || int(orientation) == AppChrome::availableOrientation();
}

bool VqViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation)
{
    return shellAllowsOrientation(orientation);
}

bool VqNavigationController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation)
{
    return shellAllowsOrientation(orientation);
}
