#pragma once
#include "platform/ui/View.h"
#include "webview/tiles/CATiledWebLayer.h"

#include <memory>

class VqWebContentViewDrawHelper;
class VqWebView;
namespace ui {
class ScrollView;
}

// The view inside a tab's scroll view that shows the page as tiles (its
// tiled layer, painted through the draw helper) and turns single-finger
// touches and the long press into pointer events for the engine window.
class VqWebContentView : public ui::View {
public:
    explicit VqWebContentView(const ui::Rect& frame);
    ~VqWebContentView() override;

    CATiledWebLayer* tiledLayer() const { return m_tiledLayer.get(); }
    VqWebView* vqWebView() const { return m_vqWebView; }
    // Also the draw helper's (null: a later paint paints nothing).
    void setVqWebView(VqWebView* view);
    ui::Point longPressLocation() const { return m_longPressLocation; }
    VqWebContentViewDrawHelper* drawHelper() const { return m_drawHelper.get(); }

    // The content bounds; the tiled layer follows them.
    void setContentBounds(const ui::Rect& bounds);

    // Forwarders to the tiled layer.
    void setTileSize(ui::Size size);
    void clearScene();
    void scrollViewDidEndZooming(ui::ScrollView& scrollView, double scale);
    void scrollViewDidScroll(ui::ScrollView& scrollView);
    // Tile size for the scroll view's zoom and content width.
    void resetTileSize(ui::ScrollView& scrollView);
    static ui::Size tileSizeFor(double zoom, double contentWidth);

    // The input overlay is the tab dialogs' part: no field exists here yet.
    bool hasActiveInputField() const { return false; }
    void hideInputFieldForZoom() { }
    void showInputFieldAfterZoom() { }
    void handleGesture() { }

    void touchesBegan(const ui::TouchList& touches, ui::Event& event) override;
    void touchesMoved(const ui::TouchList& touches, ui::Event& event) override;
    void touchesEnded(const ui::TouchList& touches, ui::Event& event) override;
    void touchesCancelled(const ui::TouchList& touches, ui::Event& event) override;

private:
    void handleSingleTapUp(ui::Point location);
    void handleLongPress();

    ui::RefPtr<CATiledWebLayer> m_tiledLayer;
    VqWebView* m_vqWebView = nullptr;
    ui::Point m_longPressLocation;
    std::shared_ptr<VqWebContentViewDrawHelper> m_drawHelper;
    std::shared_ptr<ui::GestureRecognizer> m_longPress;
};
