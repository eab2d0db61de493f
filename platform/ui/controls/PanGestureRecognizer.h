#pragma once
#include "platform/ui/controls/GestureRecognizer.h"

#include <deque>

namespace ui {

// Continuous pan: begins once the touches have moved past a small slop,
// reports translation and velocity in a view.
class PanGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double Slop = 10.0;
    // The velocity is the pace over about this long, not over the last step:
    // moves read together in one pass are microseconds apart, and their last
    // step alone would fling any drag to the end of the page.
    static constexpr double VelocityWindow = 0.1;
    // Moves closer in time than this tell no pace (the velocity stays).
    static constexpr double MinimumVelocitySpan = 1.0 / 120.0;

    using GestureRecognizer::GestureRecognizer;
    QString className() const override { return QStringLiteral("UIPanGestureRecognizer"); }

    int minimumNumberOfTouches = 1;
    int maximumNumberOfTouches = 1000;

    QPointF translationInView(const View* view) const;
    void setTranslation(QPointF translation, const View* view);
    // Points per second, from the moves of the last VelocityWindow.
    QPointF velocityInView(const View* view) const;

    void touchesBegan(const TouchList& touches, Event& event) override;
    void touchesMoved(const TouchList& touches, Event& event) override;
    void touchesEnded(const TouchList& touches, Event& event) override;
    void touchesCancelled(const TouchList& touches, Event& event) override;
    void reset() override;

private:
    void restartFromCurrentTouches();
    void addVelocitySample(double time, QPointF centroid);

    QPointF m_start;       // centroid where the translation is zero, window coordinates
    QPointF m_translation; // window coordinates
    QPointF m_velocity;
    double m_lastTime = 0;
    struct Sample {
        double time;
        QPointF centroid;
    };
    std::deque<Sample> m_samples; // window coordinates, oldest first
};

} // namespace ui
