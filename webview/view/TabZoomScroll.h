#pragma once
#include "platform/ui/Geometry.h"
#include "platform/ui/controls/ScrollViewDelegate.h"

#include <QPoint>
#include <QRectF>
#include <optional>

class VqWebContentView;
class VqWebScrollView;
class VqWebView;
class VqWebViewWebCoreCaller;
class WebViewWrapper;

// A tab's zoom and scroll: the content view's bounds follow the engine's
// content size; the engine learns the visible rectangle, the zoom and the
// scroll position after every change. The tab's scroll view delegate.
// Main thread.
class TabZoomScroll : public ui::ScrollViewDelegate {
public:
    explicit TabZoomScroll(VqWebView& tab);

    ui::Point coreToViewPoint(ui::Point point) const;
    ui::Point viewToCorePoint(ui::Point point) const;
    void setScrollPosition(ui::Point viewPoint);
    void setWebViewFrame();
    void zoomView();
    void clearContents();
    ui::Rect visibleRect() const;
    QRectF lastCoreFrameRect() const { return m_lastCoreFrameRect; }
    double getCurrentScale() const;
    void pageDown();
    void pageUp();

    // The tab's new frame (already set on the tab view).
    void frameChanged(const ui::Rect& frame);
    // What the engine window reports.
    void onContentSizeChanged(ui::Size size, ui::Point offset);
    void updateZoomScale(double scale);
    void didScroll(ui::Point enginePoint);
    void zoomAndAutoAlignByCore(const ui::Rect& rect);

    // ScrollViewDelegate.
    void scrollViewDidScroll(ui::ScrollView& view) override;
    void scrollViewWillBeginDragging(ui::ScrollView& view) override;
    void scrollViewDidEndDragging(ui::ScrollView& view, bool willDecelerate) override;
    void scrollViewWillBeginDecelerating(ui::ScrollView& view) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& view) override;
    ui::View* viewForZoomingInScrollView(ui::ScrollView& view) override;
    void scrollViewWillBeginZooming(ui::ScrollView& view, ui::View* zoomed) override;
    void scrollViewDidEndZooming(ui::ScrollView& view, ui::View* zoomed, double scale) override;

private:
    void setContentGeometry(double width, double height);
    VqWebScrollView* scrollView() const;
    VqWebContentView* contentView() const;
    WebViewWrapper* wrapper() const;
    VqWebViewWebCoreCaller* caller() const;

    VqWebView& m_tab;
    QRectF m_lastCoreFrameRect;
    // The scroll position last sent to the engine, engine units; none since a new page.
    std::optional<QPoint> m_toldOffset;
};
