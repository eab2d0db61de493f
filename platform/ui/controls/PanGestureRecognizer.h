#pragma once
#include "platform/ui/controls/GestureRecognizer.h"

namespace ui {

// Continuous pan: begins once the touches have moved past a small slop,
// reports translation and velocity in a view.
class PanGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double Slop = 10.0;

    using GestureRecognizer::GestureRecognizer;
    QString className() const override { return QStringLiteral("UIPanGestureRecognizer"); }

    int minimumNumberOfTouches = 1;
    int maximumNumberOfTouches = 1000;

    QPointF translationInView(const View* view) const;
    void setTranslation(QPointF translation, const View* view);
    // Points per second, from the last moves.
    QPointF velocityInView(const View* view) const;

    void touchesBegan(const TouchList& touches, Event& event) override;
    void touchesMoved(const TouchList& touches, Event& event) override;
    void touchesEnded(const TouchList& touches, Event& event) override;
    void touchesCancelled(const TouchList& touches, Event& event) override;
    void reset() override;

private:
    void restartFromCurrentTouches();

    QPointF m_start;       // centroid where the translation is zero, window coordinates
    QPointF m_translation; // window coordinates
    QPointF m_velocity;
    QPointF m_lastCentroid;
    double m_lastTime = 0;
};

} // namespace ui
