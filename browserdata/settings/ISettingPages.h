#pragma once
#include <cstdint>

// The open pages as the settings agent sees them: the page manager registers
// itself here at launch. viewType 1 is the own engine.
class ISettingPages {
public:
    virtual ~ISettingPages() = default;
    virtual int pageCount() = 0;
    virtual int viewTypeAt(int index) = 0;
    // Makes the page's engine window apply the settings manager's values
    // before it returns (the page's VqWebView::updateSettings).
    virtual void updateSettingsAt(int index, uint32_t changedGroups) = 0;
};
