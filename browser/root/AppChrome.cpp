/*
 * Answers questions about the shell for code that holds no controller, such as the quick panel,
 * which takes its page area and full-screen state from here. Nothing is cached: each call goes
 * through the bus, so a controller added or removed later is noticed.
 */
#include "browser/root/AppChrome.h"

#include "browser/root/IRootController.h"
#include "foundation/bus/GlobalController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UserDefaults.h"

// The cast gives null for a "Rezud" controller of another type, which callers treat like a missing
// one.
IRootController* AppChrome::rootController()
{
    GlobalController* bus = GlobalController::instance();
    return bus ? dynamic_cast<IRootController*>(bus->getController(QStringLiteral("Rezud")).get()) : nullptr;
}

// Rotation counts as allowed while no root controller exists.
bool AppChrome::canRotate()
{
    IRootController* root = rootController();
    return root ? root->canRotate() : true;
}

int AppChrome::availableOrientation()
{
    IRootController* root = rootController();
    return root ? root->availableOrientation() : 0;
}

bool AppChrome::isFullScreen()
{
    IRootController* root = rootController();
    return root && root->isFullScreen();
}

void AppChrome::setCanRotate(bool canRotate)
{
    IRootController* root = rootController();
    if (!root)
        return;
    root->setCanRotate(canRotate);
    if (canRotate)
        return;
    // Read at the moment of locking, so the screen stays the way it is being held; the value is
    // written out at once.
    const int orientation = int(ui::Application::shared().statusBarOrientation());
    root->setAvailableOrientation(orientation);
    ui::UserDefaults& defaults = ui::UserDefaults::standard();
    defaults.setInteger(orientation, QStringLiteral("AvailableOrientation"));
    defaults.synchronize();
}

void AppChrome::setAppBrightness(float alpha)
{
    IRootController* root = rootController();
    if (ui::View* overlay = root ? root->brightnessView() : nullptr)
        overlay->setAlpha(alpha);
}

// Reorders the overlay among its siblings, and does nothing before it has a superview.
void AppChrome::bringBrightnessViewToFront()
{
    IRootController* root = rootController();
    ui::View* overlay = root ? root->brightnessView() : nullptr;
    if (overlay && overlay->superview())
        overlay->superview()->bringSubviewToFront(overlay);
}

// Size only, with the origin at 0. The width and height change places when the status bar is in
// landscape.
ui::Rect AppChrome::appFrame()
{
    const ui::Rect frame = ui::Screen::mainScreen().applicationFrame();
    if (inPortrait())
        return ui::Rect(0, 0, frame.width(), frame.height());
    return ui::Rect(0, 0, frame.height(), frame.width());
}

bool AppChrome::inPortrait()
{
    return ui::isPortrait(ui::Application::shared().statusBarOrientation());
}

// Null until the bus has a "PageManager" controller, so check the result before using its bounds.
ui::View* AppChrome::getPageBackgroundView()
{
    GlobalController* bus = GlobalController::instance();
    platform::RefPtr<IVqController> pages = bus ? bus->getController(QStringLiteral("PageManager")) : nullptr;
    return pages ? pages->theView() : nullptr;
}
