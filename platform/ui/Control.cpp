/*
 * Turns touches into highlight changes, tracking calls and control events, and hands those events
 * to the registered actions. Each touch handler follows only the first touch of its list, updates
 * the flags first and sends the event last, so an action sees the new state.
 */
#include "platform/ui/Control.h"

#include "platform/ui/Event.h"

namespace ui {

// The three setters call stateChanged only on a real change, so setting the same value again costs
// no redraw.
void Control::setEnabled(bool enabled) { if (m_enabled != enabled) { m_enabled = enabled; stateChanged(); } }
void Control::setSelected(bool selected) { if (m_selected != selected) { m_selected = selected; stateChanged(); } }
void Control::setHighlighted(bool on) { if (m_highlighted != on) { m_highlighted = on; stateChanged(); } }

unsigned Control::state() const
{
    // The bits add up: highlighted and selected together give 1 | 4 = 5.
    unsigned s = ControlStateNormal;
    if (m_highlighted) s |= ControlStateHighlighted;
    if (!m_enabled) s |= ControlStateDisabled;
    if (m_selected) s |= ControlStateSelected;
    return s;
}

int Control::addAction(unsigned events, Action action)
{
    int id = m_nextId++;
    m_targets.push_back({ id, events, std::move(action) });
    return id;
}

void Control::removeAction(int id)
{
    std::erase_if(m_targets, [&](const Target& t) { return t.id == id; });
}

void Control::removeAllActions() { m_targets.clear(); }

void Control::sendActionsForControlEvents(unsigned events, Event* event)
{
    // An action may drop the last outside reference to this control; this one keeps it alive until
    // the loop ends.
    RefPtr<Control> keep(this);
    std::vector<Target> targets = m_targets; // an action may remove targets
    for (auto& t : targets) {
        if (t.events & events)
            t.action(*this, event);
    }
}

View* Control::hitTest(Point point, Event* event)
{
    if (!m_enabled)
        return nullptr;
    return View::hitTest(point, event);
}

void Control::touchesBegan(const TouchList& touches, Event& event)
{
    Touch* touch = touches.front();
    m_tracking = beginTracking(*touch, &event);
    m_touchInside = true;
    setHighlighted(true);
    sendActionsForControlEvents(touch->tapCount() > 1 ? (ControlEventTouchDown | ControlEventTouchDownRepeat)
                                                      : ControlEventTouchDown, &event);
}

void Control::touchesMoved(const TouchList& touches, Event& event)
{
    Touch* touch = touches.front();
    Point p = touch->locationInView(this);
    double s = touchSlop();
    // With the default slop of 70, a control 100 points wide accepts x from -70 to 170.
    bool inside = bounds().adjusted(-s, -s, s, s).contains(p);
    m_touchInside = inside;
    setHighlighted(inside);
    // Once continueTracking returns false it is not asked again for this touch, though
    // highlighting and drag events go on.
    if (m_tracking)
        m_tracking = continueTracking(*touch, &event);
    sendActionsForControlEvents(inside ? ControlEventTouchDragInside : ControlEventTouchDragOutside, &event);
}

void Control::touchesEnded(const TouchList& touches, Event& event)
{
    Touch* touch = touches.front();
    Point p = touch->locationInView(this);
    double s = touchSlop();
    bool inside = bounds().adjusted(-s, -s, s, s).contains(p);
    // endTracking runs while isTracking() is still true; the flags are cleared before the actions
    // run.
    if (m_tracking)
        endTracking(touch, &event);
    m_tracking = false;
    m_touchInside = false;
    setHighlighted(false);
    sendActionsForControlEvents(inside ? ControlEventTouchUpInside : ControlEventTouchUpOutside, &event);
}

void Control::touchesCancelled(const TouchList&, Event& event)
{
    if (m_tracking)
        cancelTracking(&event);
    m_tracking = false;
    m_touchInside = false;
    setHighlighted(false);
    sendActionsForControlEvents(ControlEventTouchCancel, &event);
}

} // namespace ui
