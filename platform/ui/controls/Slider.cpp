/*
 * Converts a horizontal touch position into a value and the value back into a thumb position for
 * drawing. Touches go through track(), which computes with valueAt() and stores through
 * setValue(), so clamping and redrawing happen in one place. beginTracking() has to run first,
 * because it records the start value that endTracking() compares against.
 */
#include "platform/ui/controls/Slider.h"

#include "platform/ui/GraphicsContext.h"

#include <algorithm>

namespace ui {

Slider::Slider(const Rect& frame)
    : Control(frame)
{
}

void Slider::setValue(double value, bool)
{
    m_value = std::clamp(value, m_min, std::max(m_min, m_max));
    setNeedsDisplay();
}

void Slider::setMinimumValue(double value)
{
    m_min = value;
    // Raising the minimum past the maximum drags the maximum along, so the range never inverts: 0
    // to 1 with a new minimum of 3 becomes 3 to 3.
    m_max = std::max(m_max, m_min);
    setValue(m_value);
}

void Slider::setMaximumValue(double value)
{
    m_max = value;
    m_min = std::min(m_min, m_max);
    setValue(m_value);
}

double Slider::valueAt(double x) const
{
    const double track = bounds().width() - ThumbSize;
    if (track <= 0 || m_max <= m_min)
        return m_min;
    // The thumb's centre stays half a thumb inside either edge. At width 123 the track is 100, so
    // x = 36.5 gives (36.5 - 11.5) / 100 = 0.25.
    const double fraction = std::clamp((x - ThumbSize / 2) / track, 0.0, 1.0);
    return m_min + fraction * (m_max - m_min);
}

void Slider::track(Touch& touch, Event* event, bool report)
{
    const double before = m_value;
    setValue(valueAt(touch.locationInView(this).x()));
    if (report && m_value != before)
        sendActionsForControlEvents(ControlEventValueChanged, event);
}

bool Slider::beginTracking(Touch& touch, Event* event)
{
    m_startValue = m_value;
    track(touch, event, m_continuous);
    return true;
}

bool Slider::continueTracking(Touch& touch, Event* event)
{
    track(touch, event, m_continuous);
    return true;
}

void Slider::endTracking(Touch* touch, Event* event)
{
    if (touch)
        track(*touch, event, m_continuous);
    if (!m_continuous && m_value != m_startValue)
        sendActionsForControlEvents(ControlEventValueChanged, event);
}

void Slider::drawRect(GraphicsContext& context, const Rect&)
{
    const Rect b = bounds();
    const double track = b.width() - ThumbSize;
    const double fraction = m_max > m_min ? (m_value - m_min) / (m_max - m_min) : 0;
    const double x = ThumbSize / 2 + fraction * std::max(0.0, track);
    context.setFillColor(rgba(0, 127, 234));
    context.fillRect(Rect(ThumbSize / 2, b.center().y() - 2, x - ThumbSize / 2, 4));
    context.setFillColor(rgba(200, 200, 200));
    context.fillRect(Rect(x, b.center().y() - 2, b.width() - ThumbSize / 2 - x, 4));
    context.setFillColor(whiteColor());
    context.fillEllipseInRect(Rect(x - ThumbSize / 2, b.center().y() - ThumbSize / 2, ThumbSize, ThumbSize));
}

} // namespace ui
