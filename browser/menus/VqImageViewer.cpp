/*
 * Shows one image over a dimmed parent view, with zooming, an address label and a save button. The
 * constructor builds the whole view tree once and leaves it hidden. showImage reveals it and
 * starts a fade, and the fade's start callback puts the image and address in place. A tap removes
 * the image and fades the dimming out, and only the end of that fade hides the tree again.
 * Animation callbacks hold a weak flag instead of the viewer, so they do nothing after it is
 * destroyed.
 */
#include "browser/menus/VqImageViewer.h"

#include <QDebug>

void VqImageScrollView::layoutSubviews()
{
    ui::ScrollView::layoutSubviews();
    if (subviews().empty())
        return;
    ui::View* first = subviews().front().get();
    // Through the centre: the view may carry the zoom's transform.
    const ui::Rect frame = first->frame();
    const ui::Size area = bounds().size();
    // A 200 wide view in an 800 wide area gets x = 300 and its centre at 400. A 1000 wide one gets
    // x = 0 and its centre at 500, so its left edge stays at the content's origin and the rest is
    // reached by scrolling.
    const double x = frame.width() < area.width() ? (area.width() - frame.width()) * 0.5 : 0;
    const double y = frame.height() < area.height() ? (area.height() - frame.height()) * 0.5 : 0;
    first->setCenter(ui::Point(x + frame.width() * 0.5, y + frame.height() * 0.5));
}

VqImageViewer::VqImageViewer(ui::View* parent, ImageViewerDelegate* delegate)
    : m_delegate(delegate)
{
    const ui::Rect bounds = parent->bounds();
    const double w = bounds.width();
    const double h = bounds.height();
    const unsigned flexibleSize = ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight;

    m_backgroundView = platform::makeRef<ui::View>(bounds);
    m_backgroundView->setAutoresizingMask(flexibleSize);
    m_backgroundView->setBackgroundColor(ui::clearColor());
    m_backgroundView->setHidden(true);
    parent->addSubview(m_backgroundView);

    // The dimming is a view of its own beneath the others, so its alpha can fade without making
    // the image, label or button transparent.
    m_gradientView = platform::makeRef<ui::View>(bounds);
    m_gradientView->setAutoresizingMask(flexibleSize);
    m_gradientView->setBackgroundColor(ui::blackColor());
    m_gradientView->setAlpha(0);
    m_backgroundView->addSubview(m_gradientView);

    m_scrollView = platform::makeRef<VqImageScrollView>(bounds);
    m_scrollView->setDelegate(this);
    m_scrollView->setBackgroundColor(ui::clearColor());
    m_scrollView->setAutoresizingMask(flexibleSize);
    // Zooming acts on the view that viewForZoomingInScrollView returns, which is null while no
    // image is shown.
    m_scrollView->setMinimumZoomScale(0.1);
    m_scrollView->setMaximumZoomScale(10);
    m_scrollView->setBouncesZoom(false);
    m_backgroundView->addSubview(m_scrollView);

    m_progress = platform::makeRef<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::White);
    m_progress->setCenter(ui::Point(w / 2, h / 2));
    m_progress->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin
                                    | ui::AutoresizingFlexibleTopMargin | ui::AutoresizingFlexibleBottomMargin);
    m_backgroundView->addSubview(m_progress);

    const unsigned bottomMargins = ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin | ui::AutoresizingFlexibleTopMargin;
    // In a 1024 by 768 parent the label starts at (262, 688) and the button below it at (487,
    // 716), leaving 20 under the button. The label's frame is fitted again for each address.
    m_urlLabel = platform::makeRef<ui::Label>(ui::Rect((w - 500) / 2, h - 80, 500, 30));
    m_urlLabel->setBackgroundColor(ui::clearColor());
    m_urlLabel->setTextColor(ui::whiteColor());
    m_urlLabel->setNumberOfLines(0);
    // Addresses seldom have spaces: wrap anywhere so a long one still wraps.
    m_urlLabel->setLineBreakMode(ui::LineBreakMode::CharacterWrap);
    m_urlLabel->setAutoresizingMask(bottomMargins);
    m_backgroundView->addSubview(m_urlLabel);

    m_saveButton = platform::makeRef<ui::Button>(ui::ButtonType::RoundedRect, ui::Rect((w - 50) / 2, h - 32 - 20, 50, 32));
    m_saveButton->setAutoresizingMask(bottomMargins);
    m_saveButton->setTitle(QString::fromUtf16(u"保存"), ui::ControlStateNormal);
    // The delegate is tested once, here: without one the button gets no action. The pointer is not
    // owned, so the delegate has to outlive the viewer.
    if (m_delegate)
        m_saveButton->addAction(ui::ControlEventTouchUpInside, [this](ui::Control&, ui::Event*) { m_delegate->imageViewerSaveImage(); });
    m_backgroundView->addSubview(m_saveButton);

    auto tap = std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer& g) {
        if (g.state() == ui::GestureState::Ended)
            handleTap();
    });
    m_scrollView->addGestureRecognizer(tap);
}

VqImageViewer::~VqImageViewer()
{
    *m_alive = false;
    // The parent holds the view tree too, so the tree has to be taken out of it and must lose its
    // pointer to this object.
    m_scrollView->setDelegate(nullptr);
    m_backgroundView->removeFromSuperview();
}

void VqImageViewer::showImage(platform::RefPtr<ui::Image> image, const QString& url)
{
    qInfo().noquote() << "showImage url" << url;
    m_image = std::move(image);
    // Unhide before the fade begins, or the change of alpha would not be seen.
    m_backgroundView->setHidden(false);
    m_progress->startAnimating();

    std::weak_ptr<bool> alive = m_alive;
    // The address travels as the animation's name and comes back to the start callback, which uses
    // it as the label's text.
    ui::View::beginAnimations(url);
    ui::View::setAnimationDuration(0.3);
    ui::View::setAnimationWillStart([this, alive](const QString& name, void*) {
        if (alive.lock() && *alive.lock())
            showAnimationDidStart(name);
    });
    m_gradientView->setAlpha(0.8);
    ui::View::commitAnimations();
}

void VqImageViewer::showAnimationDidStart(const QString& url)
{
    m_urlLabel->setText(url);
    m_urlLabel->sizeToFit();
    const ui::Size area = m_backgroundView->bounds().size();
    // Centre after sizeToFit, which changes the label's size: in a view 768 high the centre lies
    // at 688.
    m_urlLabel->setCenter(ui::Point(area.width() * 0.5, area.height() - 80));
    // Remove the previous image first. The scroll view centres only its first subview, so an old
    // one left in front would take the new one's place.
    if (m_imageView) {
        m_imageView->removeFromSuperview();
        m_imageView = nullptr;
    }
    // Without an image only the address appears, and the spinner still stops.
    if (m_image) {
        m_imageView = platform::makeRef<ui::ImageView>(m_image);
        m_imageView->setOpaque(true);
        m_scrollView->addSubview(m_imageView);
        m_scrollView->setContentSize(m_imageView->bounds().size());
        // The layout pass is what centres the new image.
        m_scrollView->setNeedsLayout();
    }
    m_progress->stopAnimating();
}

void VqImageViewer::handleTap()
{
    qInfo("handleTap");
    // Should a start callback still arrive after the tap, it finds no image and adds no view.
    m_image = nullptr;
    // The scale lives on the zooming view: reset it before that view goes.
    m_scrollView->setZoomScale(1);
    if (m_imageView) {
        m_imageView->removeFromSuperview();
        m_imageView = nullptr;
    }
    m_urlLabel->setText(QString());

    std::weak_ptr<bool> alive = m_alive;
    ui::View::beginAnimations(QStringLiteral("hide"));
    ui::View::setAnimationDuration(0.3);
    ui::View::setAnimationDidStop([this, alive](const QString&, bool, void*) {
        if (alive.lock() && *alive.lock())
            hideAnimationDidStop();
    });
    m_gradientView->setAlpha(0);
    ui::View::commitAnimations();
}

void VqImageViewer::hideAnimationDidStop()
{
    // Hidden only now, since hiding at the tap would cut the fade short.
    m_backgroundView->setHidden(true);
    m_scrollView->setZoomScale(1);
    // Size and offset go back to zero so that the next image does not begin at the scroll position
    // of the last.
    m_scrollView->setContentSize(ui::Size(0, 0));
    m_scrollView->setContentOffset(ui::Point(0, 0));
}
