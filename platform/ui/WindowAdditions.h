#pragma once
#include <cstdint>

#include "platform/ui/Window.h"

namespace ui {

inline const char* const TapAndHoldNotification = "TapAndHoldNotification";

// The application's window: a single finger held for 0.8 s posts
// "TapAndHoldNotification" with {"x", "y"} (window coordinates) as its object.
// Moving, lifting, cancelling or a second finger stops the hold.
class WindowAdditions : public Window {
public:
    using Window::Window;
    ~WindowAdditions() override;

    void sendEvent(Event& event) override;

    static constexpr double holdSeconds = 0.8;

private:
    void stopHold();
    void tapAndHoldAction();

    Point m_tapLocation;
    uint64_t m_holdTimer = 0;
};

} // namespace ui
