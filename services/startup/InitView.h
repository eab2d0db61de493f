#pragma once
#include "platform/core/RunLoop.h"
#include "platform/ui/ImageView.h"

namespace ui {
class Label;
}

// The start-up splash: the launch image of the current orientation with a
// progress bar that fills in about two seconds (0.05 every 0.1 s) and then
// stays full, and the "Initializing" text above it.
class InitView : public ui::ImageView {
public:
    static constexpr double barWidth = 280;
    static constexpr double barHeight = 9;

    InitView();
    ~InitView() override;

    // Takes the image of the new orientation and lays the bar out again.
    void sizeChanged();
    void stopAnimation();
    void timerCallback();

    float progress() const { return m_progress; }
    ui::Label* label() const { return m_label.get(); }
    ui::ImageView* progressView() const { return m_progressView.get(); }
    ui::ImageView* trackView() const { return m_bgProgressView.get(); }
    bool isAnimating() const { return m_timer != 0; }

private:
    void chooseImage();
    void layout();

    ui::RefPtr<ui::Label> m_label;
    ui::RefPtr<ui::ImageView> m_progressView;
    ui::RefPtr<ui::ImageView> m_bgProgressView;
    platform::RunLoop::TimerId m_timer = 0;
    float m_progress = 0;
};
