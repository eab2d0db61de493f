/*
 * Declares a paged guide view and the delegate that hears when the user finishes it. Pages go in
 * through the two add methods, which return the new page so that the caller can put further views
 * on it. The guide is its own scroll view's delegate and refreshes the optional page indicator
 * whenever scrolling comes to rest.
 */
#pragma once
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/controls/PageControl.h"
#include "platform/ui/controls/ScrollView.h"

class UserGuideView;

// Called when the close button over the last page is tapped, just before the guide removes itself
// from its parent.
class UserGuideViewDelegate {
public:
    virtual ~UserGuideViewDelegate() = default;
    virtual void didUserGuideFinish(UserGuideView* view) = 0;
};

// Full-screen pages the user swipes through horizontally; page i lies at
// (i * W, 0, W, H). A rotation keeps the page in view.
class UserGuideView : public ui::View, public ui::ScrollViewDelegate {
public:
    explicit UserGuideView(const ui::Rect& frame);
    ~UserGuideView() override;

    ui::View* addPageWithImage(platform::RefPtr<ui::Image> image);
    ui::View* addPageWithView(platform::RefPtr<ui::View> view);
    ui::Rect getPageRect(int index) const;
    void adgustScollSize();
    void setFrame(const ui::Rect& frame) override;
    void setPageIndicator();
    void closeOnClickLastPage();

    // The delegate is not owned: it has to outlive the guide or be reset to null.
    void setDelegate(UserGuideViewDelegate* delegate) { m_delegate = delegate; }
    // The indicator is optional; none is shown by default.
    void setPageControl(ui::PageControl* control) { m_pageControl = control; }
    ui::ScrollView* scrollView() const { return m_scrollView.get(); }
    const std::vector<platform::RefPtr<ui::View>>& pages() const { return m_viewList; }

    void scrollViewDidEndDecelerating(ui::ScrollView&) override { setPageIndicator(); }
    void scrollViewDidEndScrollingAnimation(ui::ScrollView&) override { setPageIndicator(); }

private:
    void closeClick();

    platform::RefPtr<ui::ScrollView> m_scrollView;
    // Pages in display order; the index in this list decides the horizontal position, so a page's
    // frame can be recomputed from it at any time.
    std::vector<platform::RefPtr<ui::View>> m_viewList;
    // Not owned and may be null, in which case setPageIndicator does nothing.
    ui::PageControl* m_pageControl = nullptr;
    // Null until closeOnClickLastPage has been called with at least one page present.
    platform::RefPtr<ui::Button> m_closeButton;
    UserGuideViewDelegate* m_delegate = nullptr;
};
