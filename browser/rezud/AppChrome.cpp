/*
 * Gives static access to the shell's state and views by looking up the "Rezud" and "PageManager"
 * controllers on the bus at each call. When one is missing, queries return a default and setters
 * do nothing, so callers need no bus check of their own.
 */
#include "browser/rezud/AppChrome.h"

#include "browser/rezud/IRezudController.h"
#include "foundation/bus/GlobalController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UserDefaults.h"

// Null without a bus, or when the controller does not implement the interface. The reference from
// the lookup ends here, so use the pointer at once and do not store it.
IRezudController* AppChrome::rezudController()
{
    GlobalController* bus = GlobalController::instance();
    return bus ? dynamic_cast<IRezudController*>(bus->getController(QStringLiteral("Rezud")).get()) : nullptr;
}

bool AppChrome::canRotate()
{
    IRezudController* root = rezudController();
    return root ? root->canRotate() : true;
}

int AppChrome::availableOrientation()
{
    IRezudController* root = rezudController();
    return root ? root->availableOrientation() : 0;
}

bool AppChrome::bFullScreen()
{
    IRezudController* root = rezudController();
    return root && root->bFullScreen();
}

// Locking also captures the present status bar orientation as the one allowed and saves it, for
// BrowserBus::start to read. Unlocking leaves the saved value alone.
void AppChrome::setCanRotate(bool canRotate)
{
    IRezudController* root = rezudController();
    if (!root)
        return;
    root->setCanRotate(canRotate);
    if (canRotate)
        return;
    const int orientation = int(ui::Application::shared().statusBarOrientation());
    root->setAvailableOrientation(orientation);
    ui::UserDefaults& defaults = ui::UserDefaults::standard();
    defaults.setInteger(orientation, QStringLiteral("AvailableOrientation"));
    defaults.synchronize();
}

void AppChrome::setAppBrightness(float alpha)
{
    IRezudController* root = rezudController();
    if (ui::View* overlay = root ? root->brightnessView() : nullptr)
        overlay->setAlpha(alpha);
}

void AppChrome::bringBrightnessViewToFront()
{
    IRezudController* root = rezudController();
    ui::View* overlay = root ? root->brightnessView() : nullptr;
    if (overlay && overlay->superview())
        overlay->superview()->bringSubviewToFront(overlay);
}

// Swaps the sides in landscape, so a 320 x 460 screen frame gives 460 x 320. The origin is
// dropped.
ui::Rect AppChrome::appFrame()
{
    const ui::Rect frame = ui::Screen::mainScreen().applicationFrame();
    if (bPortrait())
        return ui::Rect(0, 0, frame.width(), frame.height());
    return ui::Rect(0, 0, frame.height(), frame.width());
}

bool AppChrome::bPortrait()
{
    return ui::isPortrait(ui::Application::shared().statusBarOrientation());
}

ui::View* AppChrome::getPageBackgroundView()
{
    GlobalController* bus = GlobalController::instance();
    platform::RefPtr<IVqController> pages = bus ? bus->getController(QStringLiteral("PageManager")) : nullptr;
    return pages ? pages->theView() : nullptr;
}
