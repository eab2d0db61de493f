#pragma once
#include "platform/core/RunLoop.h"
#include "platform/ui/controls/GestureRecognizer.h"

namespace ui {

// The tablet's direction bits.
enum SwipeDirection : unsigned { SwipeDirectionRight = 1, SwipeDirectionLeft = 2, SwipeDirectionUp = 4, SwipeDirectionDown = 8 };

// Discrete swipe: recognised when the fingers travel far enough in one of the
// permitted directions, quickly and mostly straight; it fails as soon as the
// movement turns the other way or takes too long, so that recognisers waiting
// for it (a table's scrolling) go ahead early.
class SwipeGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double MinimumDistance = 40.0;
    static constexpr double MaximumDuration = 0.5;
    // Off-axis travel allowed before the swipe fails.
    static constexpr double AllowableDeviation = 12.0;

    using GestureRecognizer::GestureRecognizer;
    ~SwipeGestureRecognizer() override;
    QString className() const override { return QStringLiteral("UISwipeGestureRecognizer"); }

    unsigned direction = SwipeDirectionRight;
    int numberOfTouchesRequired = 1;
    // The direction that was recognised.
    unsigned recognizedDirection() const { return m_recognized; }
    // Where the swipe started, in a view's coordinates.
    QPointF startLocationInView(const View* view) const { return windowPointToView(m_start, view); }

    void touchesBegan(const TouchList& touches, Event& event) override;
    void touchesMoved(const TouchList& touches, Event& event) override;
    void touchesEnded(const TouchList& touches, Event& event) override;
    void touchesCancelled(const TouchList& touches, Event& event) override;
    void reset() override;

private:
    void stopTimer();

    QPointF m_start;
    unsigned m_recognized = 0;
    platform::RunLoop::TimerId m_timer = 0;
};

} // namespace ui
