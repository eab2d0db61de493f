#pragma once
#include <functional>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

class Window;

// Lies over everything below a popover, sheet or alert and takes the touches
// that land outside it; touches over the pass-through views go through to
// them as if the catcher were not there.
class TouchCatcherView : public View {
public:
    explicit TouchCatcherView(std::function<void()> onTouch);

    void setPassthroughViews(std::vector<RefPtr<View>> views) { m_passthrough = std::move(views); }
    void setOnTouch(std::function<void()> onTouch) { m_onTouch = std::move(onTouch); }

    View* hitTest(Point point, Event* event) override;
    void touchesBegan(const TouchList& touches, Event& event) override;
    void touchesMoved(const TouchList&, Event&) override { }
    void touchesEnded(const TouchList&, Event&) override { }
    void touchesCancelled(const TouchList&, Event&) override { }

    // Where overlays go in a window: the root controller's view, which turns
    // with the interface, else the window itself.
    static View* containerFor(Window* window);

private:
    std::function<void()> m_onTouch;
    std::vector<RefPtr<View>> m_passthrough;
};

} // namespace ui
