#pragma once
#include "foundation/bus/IVqController.h"

// What the browser asks of the root controller registered as "Rezud": the
// rotation lock, the full-screen state and the brightness overlay. The
// browser chrome implements it.
class IRootController : public IVqController {
public:
    virtual bool canRotate() const = 0;
    virtual void setCanRotate(bool canRotate) = 0;
    virtual int availableOrientation() const = 0;
    virtual void setAvailableOrientation(int orientation) = 0;
    virtual bool isFullScreen() const = 0;
    // Null until the launch has built it.
    virtual ui::View* brightnessView() const = 0;
    // The first start-up step, once, after the bus has made its controllers.
    virtual void beginInitStep() = 0;
};
