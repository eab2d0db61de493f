#include "browser/rezud/ChromeControllers.h"

#include "browser/rezud/RezudController.h"
#include "browser/searchbar/SearchbarController.h"
#include "browser/tabbar/PageTabBarViewController.h"
#include "browser/toolbar/ToolbarController.h"
#include "foundation/bus/GlobalController.h"

void registerChromeControllers()
{
    // A class registered already stays (a stand-in of the caller's).
    if (!GlobalController::hasControllerClass(QStringLiteral("Rezud")))
        RezudController::registerControllerClass();
    PageTabBarViewController::registerControllerClass();
    ToolbarController::registerControllerClass();
    SearchbarController::registerControllerClass();
    // The other views of the chrome register here, each from its own folder:
    // "QuickPanel", "PageTurn" and "Education" with
    // GlobalController::registerControllerClass, the thumbnails switcher
    // with RezudController::switcherMaker(), the bubble tips with
    // IWebViewAgent::tipPresenter() and the new-page tip with
    // PageManageViewController::newPageTipPresenter().
}
