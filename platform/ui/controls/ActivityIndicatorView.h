#pragma once
#include "platform/core/RunLoop.h"
#include "platform/ui/View.h"

namespace ui {

// The tablet's numbering.
enum class ActivityIndicatorViewStyle { WhiteLarge = 0, White = 1, Gray = 2 };

// A spinner that turns on the clock while animating; hidden when stopped
// unless told otherwise.
class ActivityIndicatorView : public View {
public:
    explicit ActivityIndicatorView(ActivityIndicatorViewStyle style = ActivityIndicatorViewStyle::White);
    ~ActivityIndicatorView() override;

    ActivityIndicatorViewStyle style() const { return m_style; }
    void setStyle(ActivityIndicatorViewStyle style);
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool on);
    bool isAnimating() const { return m_timer != 0; }
    void startAnimating();
    void stopAnimating();
    // Which of the twelve spokes leads; moves every step while animating.
    int phase() const { return m_phase; }

    void drawRect(GraphicsContext& context, const Rect& rect) override;

private:
    static constexpr double StepSeconds = 1.0 / 12;

    ActivityIndicatorViewStyle m_style;
    bool m_hidesWhenStopped = true;
    int m_phase = 0;
    platform::RunLoop::TimerId m_timer = 0;
};

} // namespace ui
