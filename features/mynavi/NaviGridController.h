#pragma once
#include "features/elements/ElementController.h"
#include "foundation/thread/Timer.h"

// The navigation page's slot grid ("vqmynavi"): writes one slot element
// per slot, drags the grid sideways and springs it back, paints the dark
// skin's gradient behind it.
class NaviGridController : public ElementController {
public:
    NaviGridController(ElementHost& host, const QWebElement& element);

    void bound() override;
    bool handleEvent(const ElementEvent& event) override;
    void settingsChanged() override { rebuild(false); }
    bool paints() const override { return true; }
    void paint(QPainter& painter, const QSize& box) override;

    // Repaints the slots, or (repaintOnly false) writes them again for the
    // slot count setting.
    void rebuild(bool repaintOnly);
    // How the slots go back to offset 0.
    enum class Return {
        Jump,            // at once
        JumpAndRebuild,  // at once, then the slots are written again
        SpringBack,      // animated, step by step on the swipe timer
    };
    void resetPosition(Return how);
    void setOffset(int value, bool repaint);

    int offset() const { return m_offset; }
    int slotCount() const { return m_slotCount; }
    bool dragging() const { return m_dragging; }
    // A drag just ended: the click that follows its release is not a tap.
    bool takeDragEnd();

    // The markup of the slots for a slot count (10, else 5).
    static QString markup(int slotCount);
    // The slot count setting; 5 without settings.
    static int slotCountSetting();

private:
    void swipeTimerFired(Timer<NaviGridController>*);
    void applyOffset();

    int m_slotCount = 0;
    int m_offset = 0;
    int m_animationStep = 0;
    bool m_dragging = false;
    bool m_dragEnded = false;
    int m_lastX = 0;
    int m_lastY = 0;
    Timer<NaviGridController> m_swipeTimer;
};
