#pragma once
#include <functional>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

// The tablet's control states and events (bit values kept).
enum ControlState : unsigned { ControlStateNormal = 0, ControlStateHighlighted = 1, ControlStateDisabled = 2, ControlStateSelected = 4 };
enum ControlEvents : unsigned {
    ControlEventTouchDown = 1 << 0,
    ControlEventTouchDownRepeat = 1 << 1,
    ControlEventTouchDragInside = 1 << 2,
    ControlEventTouchDragOutside = 1 << 3,
    ControlEventTouchUpInside = 1 << 6,
    ControlEventTouchUpOutside = 1 << 7,
    ControlEventTouchCancel = 1 << 8,
    ControlEventValueChanged = 1 << 12,
    ControlEventEditingDidBegin = 1 << 16,
    ControlEventEditingChanged = 1 << 17,
    ControlEventEditingDidEnd = 1 << 18,
    ControlEventEditingDidEndOnExit = 1 << 19,
};

class Control;

// Base of the controls: enabled, selected and highlighted states, target-action,
// and touch tracking that turns touches into control events.
class Control : public View {
public:
    using Action = std::function<void(Control& sender, Event* event)>;
    using View::View;

    bool isEnabled() const { return m_enabled; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted);
    unsigned state() const;
    bool isTracking() const { return m_tracking; }
    bool isTouchInside() const { return m_touchInside; }

    // Returns an id for removeAction; actions run in the order added.
    int addAction(unsigned events, Action action);
    void removeAction(int id);
    void removeAllActions();
    void sendActionsForControlEvents(unsigned events, Event* event = nullptr);

    void touchesBegan(const TouchList& touches, Event& event) override;
    void touchesMoved(const TouchList& touches, Event& event) override;
    void touchesEnded(const TouchList& touches, Event& event) override;
    void touchesCancelled(const TouchList& touches, Event& event) override;
    View* hitTest(Point point, Event* event) override;

protected:
    // Subclasses follow a touch; returning false from begin or continue stops tracking.
    virtual bool beginTracking(Touch& touch, Event* event) { return true; }
    virtual bool continueTracking(Touch& touch, Event* event) { return true; }
    virtual void endTracking(Touch* touch, Event* event) { }
    virtual void cancelTracking(Event* event) { }
    // How far outside its bounds a touch still counts as inside.
    virtual double touchSlop() const { return 70.0; }
    virtual void stateChanged() { setNeedsDisplay(); }

private:
    struct Target { int id; unsigned events; Action action; };
    std::vector<Target> m_targets;
    int m_nextId = 1;
    bool m_enabled = true;
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_tracking = false;
    bool m_touchInside = false;
};

} // namespace ui
