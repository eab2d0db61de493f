#pragma once
#include "platform/ui/controls/GestureRecognizer.h"

namespace ui {

// Discrete tap: recognised when the required fingers lift without having
// moved far, on the lift whose tap count (counted by the touch feed) reaches
// the number of taps required.
class TapGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double AllowableMovement = 10.0;

    using GestureRecognizer::GestureRecognizer;
    QString className() const override { return QStringLiteral("UITapGestureRecognizer"); }

    int numberOfTapsRequired = 1;
    int numberOfTouchesRequired = 1;

    void touchesBegan(const TouchList& touches, Event& event) override;
    void touchesMoved(const TouchList& touches, Event& event) override;
    void touchesEnded(const TouchList& touches, Event& event) override;
    void touchesCancelled(const TouchList& touches, Event& event) override;
    void reset() override;

private:
    QPointF m_start;
    int m_maxTouches = 0;
};

} // namespace ui
