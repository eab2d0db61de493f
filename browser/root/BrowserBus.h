#pragma once
#include "foundation/bus/GlobalController.h"

#include <array>

// The browser's controllers on the command bus: the names they register
// under, and the start of the bus with the controllers made at launch.
namespace BrowserBus {
// The controller table: the only names the browser's parts register.
inline constexpr std::array<const char*, 15> controllerNames {
    "Rezud", "PageTabBar", "Toolbar", "Addressbar", "Searchbar", "QuickPanel", "PageTurn", "PageManager",
    "BookmarkHistory", "Setting", "Education", "Upgrade", "Download", "Stats", "MyNavi",
};
// Made at launch, in this order; the others when first acquired.
inline constexpr std::array<const char*, 10> startupControllers {
    "Rezud", "PageTabBar", "Toolbar", "Addressbar", "Searchbar", "QuickPanel", "PageTurn", "PageManager",
    "Download", "Stats",
};

// Builds the bus on the root view, makes the start-up controllers, gives the
// root controller the rotation lock and orientation of the user defaults
// ("ScreenLocked", "AvailableOrientation") and runs its first start-up step.
platform::RefPtr<GlobalController> start(ui::View* rootView);
}
