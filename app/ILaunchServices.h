#pragma once
#include "foundation/startup/IWebCoreShellSteps.h"

namespace ui {
class View;
}

// Everything the launch calls in other folders besides the engine start:
// the first-launch defaults of the user-interface settings, the parent view
// of the bubble tips, and the web view class's answers to the life-cycle
// events.
class ILaunchServices : public IWebCoreShellSteps {
public:
    virtual void applyFirstLaunchDefaults() = 0;
    virtual void setBubbleTipsParent(ui::View* view) = 0;
    virtual void webViewsDidEnterBackground() = 0;
    virtual void webViewsWillEnterForeground() = 0;
    virtual void webViewsDidReceiveMemoryWarning() = 0;
};
