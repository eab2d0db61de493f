/*
 * Gives the command bus its factories for the chrome controllers, then supplies the switcher maker
 * and the tip presenters. The bus makes the controllers later by name, so this has to run before
 * BrowserBus::start acquires the first of them.
 */
#include "browser/root/ChromeControllers.h"

#include "browser/guide/EducationController.h"
#include "browser/guide/TipPresenters.h"
#include "browser/pageturn/PageTurnViewController.h"
#include "browser/quickpanel/QuickPanelViewController.h"
#include "browser/root/RootController.h"
#include "browser/searchbar/SearchbarController.h"
#include "browser/switcher/ThumbnailView.h"
#include "browser/tabbar/PageTabBarViewController.h"
#include "browser/toolbar/ToolbarController.h"
#include "foundation/bus/GlobalController.h"

void registerChromeControllers()
{
    // A class registered already stays (a stand-in of the caller's).
    if (!GlobalController::hasControllerClass(QStringLiteral("Rezud")))
        RootController::registerControllerClass();
    PageTabBarViewController::registerControllerClass();
    ToolbarController::registerControllerClass();
    SearchbarController::registerControllerClass();
    QuickPanelViewController::registerControllerClass();
    PageTurnViewController::registerControllerClass();
    EducationController::registerControllerClass();
    // RootController knows the switcher by its SwitcherView base alone; ThumbnailView is chosen
    // here and made anew for each opening.
    RootController::switcherMaker() = [] { return platform::RefPtr<SwitcherView>(platform::makeRef<ThumbnailView>()); };
    installTipPresenters();
}
