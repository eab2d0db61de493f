#pragma once
#include "webview/tiles/TiledPageLayer.h"

#include <QRectF>
#include <mutex>

class VqWebView;

// The tiled layer's painter: on the tile render thread it sets the painting
// flag and crosses to the engine thread once per tile or batch, where the tab
// view paints. Its view is cleared under the lock that the engine-side paint
// holds, so a paint after the view has gone paints nothing.
class VqWebContentViewDrawHelper : public WebContentDrawDelegate {
public:
    void setVqWebView(VqWebView* view);

    // Tile render thread.
    void drawLayer(TiledPageLayer& layer, ui::GraphicsContext& context) override;
    void drawLayerInContextArray(TiledPageLayer& layer, const std::vector<ui::GraphicsContext*>& contexts) override;
    bool paintsWholeClip() const override { return true; }
    uint64_t lastPaintStamp() const override;
    // Main thread: posts the drop of the engine thread's batch scratch.
    void dropKeptScratch() override;

    // The clip box enlarged to whole units.
    static QRectF wholeUnits(const QRectF& clip);

    // Engine thread: paints the contexts (up to the first null one) and
    // clears the painting flag in every case.
    // Both answer the first page paint's number (0: some part unpainted).
    uint64_t draw(ui::GraphicsContext& context, const QRectF& rect);
    uint64_t drawWithMultiContexts(const std::vector<ui::GraphicsContext*>& contexts);

private:
    std::mutex m_lock;
    VqWebView* m_vqWebView = nullptr;
};
