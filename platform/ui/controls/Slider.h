#pragma once
#include "platform/ui/Control.h"

namespace ui {

// A value between a minimum and a maximum, dragged along a track; sends
// value-changed while dragging (continuous) or when the finger lifts.
class Slider : public Control {
public:
    explicit Slider(const Rect& frame = {});

    double value() const { return m_value; }
    // Clamped to the range; in code: no value-changed event.
    void setValue(double value, bool animated = false);
    double minimumValue() const { return m_min; }
    void setMinimumValue(double value);
    double maximumValue() const { return m_max; }
    void setMaximumValue(double value);
    bool isContinuous() const { return m_continuous; }
    void setContinuous(bool on) { m_continuous = on; }

    void drawRect(GraphicsContext& context, const Rect& rect) override;

protected:
    bool beginTracking(Touch& touch, Event* event) override;
    bool continueTracking(Touch& touch, Event* event) override;
    void endTracking(Touch* touch, Event* event) override;

private:
    static constexpr double ThumbSize = 23;
    double valueAt(double x) const;
    void track(Touch& touch, Event* event, bool report);

    double m_value = 0, m_min = 0, m_max = 1;
    bool m_continuous = true;
    double m_startValue = 0;
};

} // namespace ui
