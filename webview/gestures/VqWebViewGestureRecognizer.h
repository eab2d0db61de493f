#pragma once
#include "platform/ui/controls/GestureRecognizer.h"

namespace ui {
class View;
}

// A pass-through recogniser that never recognises anything: it forwards the
// touches it sees to its delegate view and remembers whether they were
// cancelled. The tab view keeps one and leaves it unattached.
class VqWebViewGestureRecognizer : public ui::GestureRecognizer, public ui::GestureRecognizerDelegate {
public:
    explicit VqWebViewGestureRecognizer(ui::View* delegateView);

    ui::View* delegateView() const { return m_delegateView; }
    bool touchCancelled() const { return m_touchCancelled; }
    void setTouchCancelled(bool cancelled) { m_touchCancelled = cancelled; }

    void touchesBegan(const ui::TouchList& touches, ui::Event& event) override;
    void touchesMoved(const ui::TouchList& touches, ui::Event& event) override;
    void touchesEnded(const ui::TouchList& touches, ui::Event& event) override;
    void touchesCancelled(const ui::TouchList& touches, ui::Event& event) override;
    void ignoreTouch(ui::Touch*, ui::Event&) override { }

    bool canBePreventedByGestureRecognizer(const ui::GestureRecognizer&) const override { return true; }
    bool canPreventGestureRecognizer(const ui::GestureRecognizer&) const override { return false; }
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer&) override { return true; }
    bool gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer&, ui::Touch&) override { return true; }
    bool gestureRecognizerShouldRecognizeSimultaneously(ui::GestureRecognizer&, ui::GestureRecognizer&) override { return true; }

private:
    ui::View* m_delegateView;
    bool m_touchCancelled = false;
};
