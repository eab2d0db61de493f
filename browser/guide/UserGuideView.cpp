/*
 * Lays pages side by side in a paging scroll view that fills the guide. Adding a page takes its
 * position from the number of pages so far, appends it to the scroll view and to m_viewList, and
 * then recomputes the content width, the indicator and the close button's frame. A change of frame
 * repeats that layout for the pages already there and scrolls back to the page that was in view.
 * The close button needs at least one page, so it is asked for after the pages are added.
 */
#include "browser/guide/UserGuideView.h"

#include <cmath>

#include "platform/ui/ImageView.h"

UserGuideView::UserGuideView(const ui::Rect& frame) : ui::View(frame)
{
    setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_scrollView = platform::makeRef<ui::ScrollView>(bounds());
    m_scrollView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_scrollView->setPagingEnabled(true);
    m_scrollView->setDelegate(this);
    addSubview(m_scrollView);
    m_viewList.reserve(3);
}

UserGuideView::~UserGuideView()
{
    // The scroll view is reference counted and could outlive the guide, so its pointer back to
    // this object is cleared.
    m_scrollView->setDelegate(nullptr);
}

ui::Rect UserGuideView::getPageRect(int index) const
{
    const ui::Size size = bounds().size();
    return ui::Rect(index * size.width(), 0, size.width(), size.height());
}

ui::View* UserGuideView::addPageWithImage(platform::RefPtr<ui::Image> image)
{
    // The count before the push is the index of the new page: the first lands at x = 0, the third
    // at twice the width.
    auto page = platform::makeRef<ui::ImageView>(getPageRect(int(m_viewList.size())));
    // The choice goes by area: 1024 x 768 is 786432, so that picture is centred at its own size
    // and its overflow clipped, while 700 x 700 is exactly 490000 and still auto-fitted. A null
    // image takes the second branch too.
    if (image && image->size().width() * image->size().height() > 490000) {
        page->setImage(image);
        page->setContentMode(ui::ContentMode::Center);
    } else {
        page->setImageAsAutoFit(image);
    }
    page->setUserInteractionEnabled(true);
    page->setClipsToBounds(true);
    m_scrollView->addSubview(page);
    m_viewList.push_back(page);
    adgustScollSize();
    return page.get();
}

ui::View* UserGuideView::addPageWithView(platform::RefPtr<ui::View> view)
{
    const ui::Size size = bounds().size();
    const ui::Size own = view->frame().size();
    // The view keeps its own size and is centred in the page: 600 x 400 in a page of 1024 x 768
    // goes to (212, 184). Flexible margins on all four sides keep it centred when the container is
    // resized.
    view->setFrame(ui::Rect((size.width() - own.width()) / 2, (size.height() - own.height()) / 2, own.width(), own.height()));
    view->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin
                              | ui::AutoresizingFlexibleTopMargin | ui::AutoresizingFlexibleBottomMargin);
    auto container = platform::makeRef<ui::View>(getPageRect(int(m_viewList.size())));
    container->setClipsToBounds(true);
    container->addSubview(view);
    m_scrollView->addSubview(container);
    m_viewList.push_back(container);
    adgustScollSize();
    return container.get();
}

void UserGuideView::adgustScollSize()
{
    m_scrollView->setFrame(bounds());
    const ui::Size size = bounds().size();
    // Three pages at a width of 1024 give a content width of 3072, which is what bounds the
    // swiping.
    m_scrollView->setContentSize(ui::Size(m_viewList.size() * size.width(), size.height()));
    setPageIndicator();
    if (m_closeButton && !m_viewList.empty())
        m_closeButton->setFrame(getPageRect(int(m_viewList.size()) - 1));
}

void UserGuideView::setFrame(const ui::Rect& frame)
{
    // Until the scroll view exists there are no pages to lay out, so just the frame is changed.
    if (!m_scrollView) {
        ui::View::setFrame(frame);
        return;
    }
    // The old width and offset have to be read before the frame changes, as the page in view can
    // be worked out only from the two together.
    const double oldWidth = bounds().width();
    const double offsetX = m_scrollView->contentOffset().x();
    ui::View::setFrame(frame);
    adgustScollSize();
    for (size_t i = 0; i < m_viewList.size(); ++i)
        m_viewList[i]->setFrame(getPageRect(int(i)));
    // An offset of 1024 at an old width of 1024 is page 1, so at a new width of 768 the offset
    // becomes 768. A position between two pages is cut down to the lower one, and an old width of
    // zero counts as page 0.
    const double page = oldWidth > 0 ? std::trunc(std::trunc(offsetX) / oldWidth) : 0;
    m_scrollView->setContentOffset(ui::Point(page * bounds().width(), 0));
}

void UserGuideView::setPageIndicator()
{
    if (!m_pageControl)
        return;
    m_pageControl->setNumberOfPages(int(m_viewList.size()));
    const double width = bounds().width();
    m_pageControl->setCurrentPage(width > 0 ? int(m_scrollView->contentOffset().x() / width) : 0);
}

void UserGuideView::closeOnClickLastPage()
{
    if (m_viewList.empty())
        return;
    // The button covers the whole last page, so a tap anywhere on that page ends the guide.
    m_closeButton = platform::makeRef<ui::Button>(ui::ButtonType::Custom, getPageRect(int(m_viewList.size()) - 1));
    m_closeButton->addAction(ui::ControlEventTouchUpInside, [this](ui::Control&, ui::Event*) { closeClick(); });
    m_scrollView->addSubview(m_closeButton);
}

void UserGuideView::closeClick()
{
    // The delegate or the removal may release the last reference to the guide, so one is held
    // until the method returns. The delegate is told first, while the guide still sits in its
    // parent.
    platform::RefPtr<UserGuideView> keep(this);
    if (m_delegate)
        m_delegate->didUserGuideFinish(this);
    removeFromSuperview();
}
