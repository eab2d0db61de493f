/*
 * Lets both view controller classes share one rotation rule, answered by the bus.
 */
#include "browser/rezud/VqViewController.h"

#include "foundation/bus/GlobalController.h"

bool shellAllowsOrientation(ui::InterfaceOrientation orientation)
{
    GlobalController* bus = GlobalController::instance();
    // Without a bus, rotation is free; when locked, only the stored orientation passes.
    return !bus || bus->canRotate() || int(orientation) == bus->availableOrientation();
}

bool VqViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation)
{
    return shellAllowsOrientation(orientation);
}

bool VqNavigationController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation)
{
    return shellAllowsOrientation(orientation);
}
