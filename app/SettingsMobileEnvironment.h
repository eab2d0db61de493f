#pragma once
#include "services/mobile/MobileInfo.h"

// Mobile information's view of the settings manager's client identity: the
// model text is its "ua", the screen size its screen width and height.
// Main thread only, like the manager.
class SettingsMobileEnvironment : public IMobileEnvironment {
public:
    QString clientModelText() const override;
    void setClientModelText(const QString& model) override;
    void setClientScreenSize(int width, int height) override;
};
