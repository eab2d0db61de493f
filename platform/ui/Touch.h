#pragma once
#include <memory>
#include <vector>

#include "platform/ui/Geometry.h"

namespace ui {

class View;
class Window;
class GestureRecognizer;

// The tablet's numbering.
enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Cancelled = 4 };

// One finger on the screen, from touch-down to lift. The same object is
// reported in every event of that finger. Locations are kept in window
// coordinates and converted on request.
class Touch : public platform::RefCounted {
public:
    TouchPhase phase() const { return m_phase; }
    int tapCount() const { return m_tapCount; }
    double timestamp() const { return m_timestamp; }
    // The view hit at touch-down; touches stay with it until they lift.
    View* view() const { return m_view.get(); }
    Window* window() const { return m_window; }
    // In the view's coordinates; window coordinates for a null view.
    Point locationInView(const View* view) const;
    Point previousLocationInView(const View* view) const;
    Point windowLocation() const { return m_location; }

    // The recognisers attached to the hit view and its ancestors, nearest first.
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return m_recognizers; }

    // Set by whoever feeds touches into a window (the input driver, the presenter).
    void setPhase(TouchPhase phase) { m_phase = phase; }
    void setTapCount(int count) { m_tapCount = count; }
    void setTimestamp(double t) { m_timestamp = t; }
    void moveTo(Point windowLocation);
    void setWindow(Window* window) { m_window = window; }
    // Set by the window at touch-down.
    void setView(View* view);
    void setGestureRecognizers(std::vector<std::shared_ptr<GestureRecognizer>> list) { m_recognizers = std::move(list); }
    int identifier() const { return m_id; }
    void setIdentifier(int id) { m_id = id; }

private:
    TouchPhase m_phase = TouchPhase::Began;
    int m_tapCount = 1;
    double m_timestamp = 0;
    RefPtr<View> m_view;
    Window* m_window = nullptr;
    Point m_location;
    Point m_previous;
    int m_id = 0;
    std::vector<std::shared_ptr<GestureRecognizer>> m_recognizers;
};

using TouchList = std::vector<Touch*>;

} // namespace ui
