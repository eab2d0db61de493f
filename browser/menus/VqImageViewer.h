#pragma once
#include <QString>
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/controls/ScrollView.h"
#include "platform/ui/controls/TapGestureRecognizer.h"
#include "webview/view/ImageViewerDelegate.h"

// A zooming area that keeps its first subview centred while it is smaller
// than the area.
class VqImageScrollView : public ui::ScrollView {
public:
    using ui::ScrollView::ScrollView;
    void layoutSubviews() override;
};

// The full-screen view of a page's image: the interface dims, the image can
// be zoomed, its address sits under it, "保存" saves it and a tap closes it.
class VqImageViewer : public ui::ScrollViewDelegate {
public:
    VqImageViewer(ui::View* parent, ImageViewerDelegate* delegate);
    ~VqImageViewer() override;

    void showImage(platform::RefPtr<ui::Image> image, const QString& url);
    void handleTap();

    ui::View* viewForZoomingInScrollView(ui::ScrollView&) override { return m_imageView.get(); }

    ui::View* backgroundView() const { return m_backgroundView.get(); }
    ui::View* gradientView() const { return m_gradientView.get(); }
    VqImageScrollView* scrollView() const { return m_scrollView.get(); }
    ui::Image* image() const { return m_image.get(); }
    ui::ImageView* imageView() const { return m_imageView.get(); }
    ui::ActivityIndicatorView* progress() const { return m_progress.get(); }
    ui::Label* urlLabel() const { return m_urlLabel.get(); }
    ui::Button* saveButton() const { return m_saveButton.get(); }

private:
    void showAnimationDidStart(const QString& url);
    void hideAnimationDidStop();

    platform::RefPtr<ui::View> m_backgroundView;
    platform::RefPtr<ui::View> m_gradientView;
    platform::RefPtr<VqImageScrollView> m_scrollView;
    platform::RefPtr<ui::Image> m_image;
    platform::RefPtr<ui::ImageView> m_imageView;
    platform::RefPtr<ui::ActivityIndicatorView> m_progress;
    platform::RefPtr<ui::Label> m_urlLabel;
    platform::RefPtr<ui::Button> m_saveButton;
    ImageViewerDelegate* m_delegate = nullptr;
    // Callbacks of animations still running check that the viewer lives.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
