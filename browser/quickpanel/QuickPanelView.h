/*
 * Fixes the panel's measures and tags and keeps its fold, drag and side state. Folding and the
 * handle's end are handled inside the view, while the side is shared with the owner: LayoutLeft
 * and LayoutRight move the parts, and setNType records the result separately.
 */
#pragma once
#include "platform/core/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

// The quick panel: a fold handle that unfolds five buttons (reload, full
// screen, new page, close page, back) over the page area. Folded, only the
// 66 x 65 handle square takes touches; the rest reaches the page.
class QuickPanelView : public ui::View {
public:
    // The values index the button table in the source file, so the two must change together.
    enum Tag { Handle = 0, Reload = 1, FullScreen = 2, NormalScreen = 3, NewPage = 4, ClosePage = 5, Back = 6 };
    static constexpr double kWidth = 66;
    static constexpr double kHeight = 330;
    // Height of the button part, 330 - 65, and so the distance the handle square travels between
    // the panel's ends.
    static constexpr double kFlip = 265;
    static constexpr double kFoldDelay = 5.0;
    // The usual delay plus the 0.3 seconds the unfolding takes.
    static constexpr double kUnfoldedFoldDelay = 5.3;

    explicit QuickPanelView(const ui::Rect& frame);
    ~QuickPanelView() override;

    void foldPanel();
    void unfoldPanel();
    void LayoutFoldBtnTop();
    void LayoutFoldBtnBottom();
    void LayoutLeft();
    void LayoutRight();
    void ShowFullScreenBtn();
    void SetBtnEnable(int tag, bool enable);
    bool pointInside(ui::Point point, ui::Event* event) const override;

    int nType() const { return m_nType; }
    // Only stores the value; nothing moves until LayoutLeft or LayoutRight is called.
    void setNType(int type) { m_nType = type; }
    bool isPanelFolded() const { return m_bPanelFolded; }
    bool isFoldBtnLayoutTop() const { return m_bFoldBtnLayoutTop; }
    bool hasFoldTimer() const { return m_foldTimer != 0; }
    ui::Button* foldButton() const { return m_foldButton.get(); }
    ui::ImageView* backdrop() const { return m_bgView.get(); }
    ui::ImageView* delimiter() const { return m_bgDelimiter.get(); }
    // The panel button with the tag (1 to 6), or null.
    ui::Button* button(int tag) const;

private:
    void buttonTouchesDown(ui::Control& sender, ui::Event* event);
    void buttonCallback(ui::Control& sender);
    void foldButtonTouchUpCallback();
    void foldButtonDragCallback(ui::Event* event);
    void foldButtonTouchCancelCallback();
    void startFoldTimer(double seconds);
    void cancelFoldTimer();
    void setHandleImages();
    void setButtonImages(ui::Button& button, int tag);
    void layoutFolded(bool top);
    void mirrorParts();
    ui::View* pageArea() const;
    double foldedButtonY() const { return m_bFoldBtnLayoutTop ? 18 : 280; }
    // Slots run from 1 to 5. With the handle at the top they start below it, at 74 to 282; at the
    // bottom they run from 18 to 226, ending above the handle square at 265.
    double slotY(int slot) const { return m_bFoldBtnLayoutTop ? 52 * slot + 22 : 52 * slot - 34; }
    static int slotOf(int tag);

    platform::RefPtr<ui::Button> m_foldButton;
    platform::RefPtr<ui::ImageView> m_bgView;
    platform::RefPtr<ui::ImageView> m_bgChunk;
    platform::RefPtr<ui::ImageView> m_bgDelimiter;
    std::vector<platform::RefPtr<ui::Button>> m_buttons;
    ui::Point m_touchDownPoint;
    // The panel's frame at the touch down, replaced during a drag when the handle changes ends.
    ui::Rect m_touchDownFrame;
    platform::RunLoop::TimerId m_foldTimer = 0;
    bool m_bPanelFolded = true;
    bool m_bDragged = false;
    bool m_bFoldBtnLayoutTop = false;
    // 1 for the left side, 0 for the right.
    int m_nType = 0;
};
