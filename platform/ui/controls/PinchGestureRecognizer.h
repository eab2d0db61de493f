#pragma once
#include "platform/ui/controls/GestureRecognizer.h"

namespace ui {

// Two-finger pinch: scale is the fingers' distance over their distance when
// the gesture began; it begins once that ratio leaves a small dead band.
class PinchGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    QString className() const override { return QStringLiteral("UIPinchGestureRecognizer"); }

    double scale() const { return m_scale; }
    void setScale(double scale);
    double velocity() const { return m_velocity; }

    void touchesBegan(const TouchList& touches, Event& event) override;
    void touchesMoved(const TouchList& touches, Event& event) override;
    void touchesEnded(const TouchList& touches, Event& event) override;
    void touchesCancelled(const TouchList& touches, Event& event) override;
    void reset() override;

private:
    double spread() const;

    double m_startSpread = 0;
    double m_scale = 1.0;
    double m_velocity = 0;
    double m_lastTime = 0;
};

} // namespace ui
