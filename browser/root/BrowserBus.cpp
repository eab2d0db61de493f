/*
 * Brings up the command bus, then restores the saved rotation state. The controllers are made
 * before the root controller is looked up, since the lookup gives null without one, and the state
 * is set before the first start-up step begins.
 */
#include "browser/root/BrowserBus.h"

#include "browser/root/AppChrome.h"
#include "browser/root/IRootController.h"
#include "platform/ui/UserDefaults.h"

platform::RefPtr<GlobalController> BrowserBus::start(ui::View* rootView)
{
    platform::RefPtr<GlobalController> bus = GlobalController::initWithRootView(rootView);
    for (const char* name : startupControllers)
        bus->acquireController(QLatin1String(name));
    if (IRootController* root = AppChrome::rootController()) {
        const ui::UserDefaults& defaults = ui::UserDefaults::standard();
        // The stored flag means locked and the setter takes allowed, hence the negation.
        root->setCanRotate(!defaults.boolForKey(QStringLiteral("ScreenLocked")));
        root->setAvailableOrientation(int(defaults.integerForKey(QStringLiteral("AvailableOrientation"))));
        root->beginInitStep();
    }
    return bus;
}
