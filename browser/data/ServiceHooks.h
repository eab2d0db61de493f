#pragma once
#include <functional>

// Calls the pages make into services above them, filled at start-up.
struct ServiceHooks {
    // Asks the user-data service to check its resources (after a load).
    static std::function<void()>& checkResUpdate();
};
