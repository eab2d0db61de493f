#pragma once
#include "foundation/bus/CommandMessage.h"
#include "platform/ui/View.h"

// A controller on the command bus. It compares the whole command text with
// the ones it knows and ignores the rest.
class IVqController : public platform::RefCounted {
public:
    virtual void handleMessage(const CommandMessage& message) = 0;
    virtual ui::View* theView() { return nullptr; }
    virtual void sizeChanged() { }
    virtual void exitFullScreen() { }
    virtual void enterFullScreen() { }
    virtual void reduceMemory() { }
    virtual void destroyView() { }
    virtual void createView() { }
    virtual void changeTheme() { }
};
