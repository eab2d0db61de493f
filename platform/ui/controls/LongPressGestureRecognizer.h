#pragma once
#include "platform/core/RunLoop.h"
#include "platform/ui/controls/GestureRecognizer.h"

namespace ui {

// Continuous long press: begins once the required fingers have been held for
// the minimum duration without moving far, reports moves as changes, ends
// when they lift.
class LongPressGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    ~LongPressGestureRecognizer() override;
    QString className() const override { return QStringLiteral("UILongPressGestureRecognizer"); }

    double minimumPressDuration = 0.5;
    int numberOfTouchesRequired = 1;
    double allowableMovement = 10.0;

    void touchesBegan(const TouchList& touches, Event& event) override;
    void touchesMoved(const TouchList& touches, Event& event) override;
    void touchesEnded(const TouchList& touches, Event& event) override;
    void touchesCancelled(const TouchList& touches, Event& event) override;
    void reset() override;

private:
    void stopTimer();

    QPointF m_start;
    platform::RunLoop::TimerId m_timer = 0;
};

} // namespace ui
