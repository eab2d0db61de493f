#pragma once
#include "foundation/settings/CSettingManager.h"

// The settings manager's view of the screen's orientation: the flag the
// screen metrics keep. Main thread only, like the manager.
class ScreenMetricsOrientation : public IScreenOrientation {
public:
    bool isLandscape() const override;
    void setLandscape(bool landscape) override;
};
