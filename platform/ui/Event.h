#pragma once
#include <vector>

#include "platform/ui/Touch.h"

namespace ui {

// One touch event: every finger that is down (or just lifted), each with its
// phase in this event.
class Event {
public:
    enum class Type { Touches, Motion };

    Event(double timestamp, std::vector<RefPtr<Touch>> touches);

    Type type() const { return Type::Touches; }
    double timestamp() const { return m_timestamp; }
    TouchList allTouches() const;
    TouchList touchesForView(const View* view) const;
    TouchList touchesForWindow(const Window* window) const;
    // The touches of this event in the given phase.
    TouchList touchesWithPhase(TouchPhase phase) const;

private:
    double m_timestamp;
    std::vector<RefPtr<Touch>> m_touches;
};

} // namespace ui
