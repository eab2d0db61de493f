/*
 * Flips and redraws a two-state switch; a touch that lifts within the bounds, widened by the touch
 * slop, toggles it and sends the event.
 */
#include "platform/ui/controls/Switch.h"

#include "platform/ui/GraphicsContext.h"

namespace ui {

Switch::Switch(const Rect& frame)
    : Control(Rect(frame.topLeft(), DefaultSize)) // the tablet's switch keeps its own size
{
}

void Switch::setOn(bool on, bool)
{
    if (m_on == on)
        return;
    m_on = on;
    setNeedsDisplay();
}

void Switch::endTracking(Touch* touch, Event* event)
{
    if (!touch || !bounds().adjusted(-touchSlop(), -touchSlop(), touchSlop(), touchSlop()).contains(touch->locationInView(this)))
        return;
    setOn(!m_on, true);
    sendActionsForControlEvents(ControlEventValueChanged, event);
}

void Switch::drawRect(GraphicsContext& context, const Rect&)
{
    const Rect b = bounds();
    context.setFillColor(m_on ? rgba(0, 127, 234) : rgba(230, 230, 230));
    context.beginPath();
    context.addRoundedRect(b, b.height() / 2);
    context.fillPath();
    context.setFillColor(whiteColor());
    // The knob leaves a margin of 1 around it: at 94 by 27 it is 25 across, starting at x = 1 when
    // off and 94 - 25 - 1 = 68 when on.
    const double d = b.height() - 2;
    context.fillEllipseInRect(Rect(m_on ? b.right() - d - 1 : b.left() + 1, b.top() + 1, d, d));
}

} // namespace ui
