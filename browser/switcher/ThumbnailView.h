#pragma once
#include "browser/pages/IWebViewAgent.h"
#include "browser/root/SwitcherView.h"
#include "browser/switcher/ThumbnailGroupView.h"
#include "platform/ui/controls/PageControl.h"
#include "platform/ui/controls/ScrollView.h"

// The page switcher over the whole screen: a strip with a card per page,
// the active one in the middle at full size. It holds the snapshots of the
// pages within two places of the centre only.
class ThumbnailView : public SwitcherView, public ui::ScrollViewDelegate, public ThumbnailGroupViewDelegate, public IThumbnailDelegate {
public:
    static constexpr int kContentButtonTag = 200;
    static constexpr double kShrink = 0.8;

    ThumbnailView();
    ~ThumbnailView() override;

    void sizeChanged() override;
    void createGroupViews();
    void adjustGroupViews();
    double getGroupViewWidth() const;
    double getGroupViewHeight() const;
    void exit();

    // ThumbnailGroupViewDelegate.
    ui::View* bgView() const override { return m_bgImageView.get(); }
    const std::vector<platform::RefPtr<ThumbnailGroupView>>& viewArray() const override { return m_viewArray; }
    void clickPage(int index) override;
    void doubleClickPage(int index) override;
    void closePage(int index) override;

    void pageControlValueChanged();
    void click(ui::Event* event);

    // ScrollViewDelegate.
    void scrollViewDidScroll(ui::ScrollView&) override;
    void scrollViewDidEndDecelerating(ui::ScrollView&) override;
    void scrollViewDidEndScrollingAnimation(ui::ScrollView& s) override { scrollViewDidEndDecelerating(s); }
    void scrollViewDidEndDragging(ui::ScrollView& s, bool decelerate) override
    {
        if (!decelerate)
            scrollViewDidEndDecelerating(s);
    }

    // IThumbnailDelegate: a page's new snapshot goes on its card.
    void didThumbnailReady(IWebViewAgent& agent, platform::RefPtr<ui::Image> image) override;

    ui::ScrollView* scrollView() const { return m_scrollView.get(); }
    ui::PageControl* pageControl() const { return m_pageControl.get(); }
    // Cards showing a snapshot.
    int heldSnapshots() const;

private:
    ui::Rect slotFrame(int index) const;
    double panelTop() const;
    void placePanel();
    void layoutStrip();
    void activate(int index, const QString& animation);
    int centreIndex() const;
    void applyScale(ThumbnailGroupView& card, bool current);
    void refreshCloseButton();

    platform::RefPtr<ui::ScrollView> m_scrollView;
    std::vector<platform::RefPtr<ThumbnailGroupView>> m_viewArray;
    platform::RefPtr<ui::PageControl> m_pageControl;
    platform::RefPtr<ui::ImageView> m_bgImageView;
    platform::RefPtr<ui::Image> m_curBgImage;
    platform::RefPtr<ui::Image> m_backBgImage;
    platform::RefPtr<ui::Button> m_contentButton;
};
