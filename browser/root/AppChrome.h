#pragma once
#include "platform/ui/Geometry.h"

class IRootController;
namespace ui {
class View;
}

// What the browser's controllers ask about the application window: the
// rotation lock, full screen and the brightness overlay (answered by the
// root controller registered as "Rezud" on the bus), the application frame,
// the orientation and the page area. Main thread.
namespace AppChrome {
// The root controller, null while the bus or the controller is missing.
IRootController* rootController();

// Rotation allowed and normal screen while there is no root controller.
bool canRotate();
int availableOrientation();
bool isFullScreen();
// With NO also pins the current status-bar orientation and stores it
// under "AvailableOrientation".
void setCanRotate(bool canRotate);
// The overlay's opacity: higher dims more.
void setAppBrightness(float alpha);
void bringBrightnessViewToFront();

// The application frame from (0, 0), width and height swapped in landscape.
ui::Rect appFrame();
bool inPortrait();
// The page area: the "PageManager" controller's view, null when there is none.
ui::View* getPageBackgroundView();
}
