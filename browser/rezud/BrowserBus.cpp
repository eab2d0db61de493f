/*
 * Brings up the bus and its startup controllers, then restores the rotation lock before the root
 * controller begins its first step.
 */
#include "browser/rezud/BrowserBus.h"

#include "browser/rezud/AppChrome.h"
#include "browser/rezud/IRezudController.h"
#include "platform/ui/UserDefaults.h"

platform::RefPtr<GlobalController> BrowserBus::start(ui::View* rootView)
{
    platform::RefPtr<GlobalController> bus = GlobalController::initWithRootView(rootView);
    for (const char* name : startupControllers)
        bus->acquireController(QLatin1String(name));
    if (IRezudController* root = AppChrome::rezudController()) {
        const ui::UserDefaults& defaults = ui::UserDefaults::standard();
        // Set on the controller directly: AppChrome::setCanRotate would overwrite the saved
        // orientation with the current one when locking.
        root->setCanRotate(!defaults.boolForKey(QStringLiteral("ScreenLocked")));
        root->setAvailableOrientation(int(defaults.integerForKey(QStringLiteral("AvailableOrientation"))));
        root->beginInitStep();
    }
    return bus;
}
