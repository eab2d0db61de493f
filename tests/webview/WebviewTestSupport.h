#pragma once
// RunLoop.h first: Qt's "forever" macro must not see it.
#include "platform/core/RunLoop.h"

#include "platform/core/Clock.h"
#include "platform/ui/View.h"
#include "platform/ui/controls/ScrollView.h"
#include "webview/tiles/TiledPageLayer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

namespace webviewtest {

// Serves the main loop until the condition holds (guard of `seconds`). Other
// threads change it without waking the loop, so it is re-checked every few ms.
inline bool pumpUntil(const std::function<bool()>& done, double seconds = 30)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (platform::RunLoop::main().runUntil(done, 0.005))
            return true;
    }
    return done();
}

// Serves what is queued on the main loop right now.
inline void drainMain()
{
    for (int i = 0; i < 100 && platform::RunLoop::main().serveOnce(); ++i) { }
}

// A painter that fills each context's clip with one colour and records calls.
class RecordingPainter : public WebContentDrawDelegate {
public:
    void drawLayer(TiledPageLayer&, ui::GraphicsContext& context) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_singles;
        m_singleClips.push_back(context.clipBoundingBox());
        fill(context);
    }
    void drawLayerInContextArray(TiledPageLayer&, const std::vector<ui::GraphicsContext*>& contexts) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_batches.push_back(contexts.size());
        for (ui::GraphicsContext* context : contexts) {
            m_batchClips.push_back(context->clipBoundingBox());
            fill(*context);
        }
    }
    int singles() { std::lock_guard<std::mutex> lock(m_mutex); return m_singles; }
    std::vector<size_t> batches() { std::lock_guard<std::mutex> lock(m_mutex); return m_batches; }
    std::vector<ui::Rect> batchClips() { std::lock_guard<std::mutex> lock(m_mutex); return m_batchClips; }
    // Single draws reach the painter through their tile: the clip names the tile.
    std::vector<ui::Rect> singleClips() { std::lock_guard<std::mutex> lock(m_mutex); return m_singleClips; }
    void setColor(QColor color) { std::lock_guard<std::mutex> lock(m_mutex); m_color = color; }

private:
    void fill(ui::GraphicsContext& context)
    {
        context.setFillColor(m_color);
        context.fillRect(context.clipBoundingBox());
    }
    std::mutex m_mutex;
    int m_singles = 0;
    std::vector<size_t> m_batches;
    std::vector<ui::Rect> m_batchClips;
    std::vector<ui::Rect> m_singleClips;
    QColor m_color { 200, 30, 30 };
};

// A scroll view whose zoom view carries the tiled layer, forwarding the
// scroll view's callbacks to it as the content view does.
class PageScroller : public ui::ScrollViewDelegate {
public:
    PageScroller(ui::RefPtr<TiledPageLayer> layer, ui::Size viewSize, ui::Size pageSize)
        : layer(std::move(layer))
    {
        scroll = ui::makeRef<ui::ScrollView>(ui::Rect(ui::Point(0, 0), viewSize));
        content = ui::makeRef<ui::View>(ui::Rect(ui::Point(0, 0), pageSize));
        scroll->addSubview(content);
        scroll->setContentSize(pageSize);
        scroll->setMinimumZoomScale(0.05);
        scroll->setMaximumZoomScale(8);
        content->layer()->addSublayer(this->layer);
        this->layer->setFrame(ui::Rect(ui::Point(0, 0), pageSize));
        scroll->setDelegate(this);
    }
    ~PageScroller() override { scroll->setDelegate(nullptr); }

    ui::View* viewForZoomingInScrollView(ui::ScrollView&) override { return content.get(); }
    void scrollViewDidScroll(ui::ScrollView& view) override { layer->scrollViewDidScroll(view); }
    void scrollViewDidEndZooming(ui::ScrollView& view, ui::View*, double scale) override
    {
        layer->scrollViewDidEndZooming(view, scale);
    }

    // Zooms, scrolls to `offset` and applies the zoom to the grid at once
    // (the end of a pinch).
    void zoomTo(double zoom, ui::Point offset = ui::Point(0, 0))
    {
        scroll->setZoomScale(zoom);
        scroll->setContentOffset(offset);
        layer->scrollViewDidEndZooming(*scroll, zoom);
    }
    void scrollTo(ui::Point offset)
    {
        scroll->setContentOffset(offset);
        layer->scrollViewDidScroll(*scroll);
    }

    ui::RefPtr<TiledPageLayer> layer;
    ui::RefPtr<ui::ScrollView> scroll;
    ui::RefPtr<ui::View> content;
};

// Closes a layer and waits until its render thread has ended.
inline void closeLayer(const ui::RefPtr<TiledPageLayer>& layer)
{
    if (!layer)
        return;
    layer->removeFromSuperlayer();
    layer->close();
    pumpUntil([&] { return !layer->hasThread(); });
}

// A layer whose first (empty) pass is over: its thread is suspended.
inline ui::RefPtr<TiledPageLayer> idleLayer()
{
    ui::RefPtr<TiledPageLayer> layer = TiledPageLayer::create();
    pumpUntil([&] { return layer->isSuspend(); });
    drainMain();
    return layer;
}

// An idle layer painted by `painter` on a 768 × 1024 scroll view over a
// 768 × 3000 page, closed at the end.
struct LayerScene {
    explicit LayerScene(WebContentDrawDelegate& painter)
        : layer(idleLayer())
    {
        layer->setContentDrawDelegate(&painter);
        scroller = std::make_unique<PageScroller>(layer, ui::Size(768, 1024), ui::Size(768, 3000));
    }
    ~LayerScene()
    {
        closeLayer(layer);
        scroller.reset();
    }
    ui::RefPtr<TiledPageLayer> layer;
    std::unique_ptr<PageScroller> scroller;
};

// Waits until the render thread has painted everything and gone to sleep.
// clockStep moves the test clock on each pass, for waits that include the
// layer's own delayed work (a tile-size change resets the tiles 0.2 s later;
// until then tiles of the old size wait outside the screen).
inline bool waitForIdle(TiledPageLayer& layer, double seconds = 30, double clockStep = 0)
{
    return pumpUntil([&] {
        if (clockStep > 0)
            platform::Clock::advance(clockStep);
        return layer.isSuspend() && !layer.haveLayerNeedRepaint();
    }, seconds);
}

} // namespace webviewtest
