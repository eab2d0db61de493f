/*
 * Shows a tab's page through a tiled layer and turns touches into pointer events for the tab's
 * input. A press is sent at once, but the release of a single tap waits 0.3 seconds, so that a
 * second tap can make the pair a double tap; m_pendingTapUp holds the waiting release. Teardown
 * follows a fixed order: callbacks and the tab are cut off first, then the layer is closed, and
 * layer and helper live on until the render thread has ended.
 */
#include "webview/view/VqWebContentView.h"

#include "platform/core/RunLoop.h"
#include "platform/ui/Event.h"
#include "platform/ui/controls/LongPressGestureRecognizer.h"
#include "platform/ui/controls/ScrollView.h"
#include "webview/view/VqWebContentViewDrawHelper.h"
#include "webview/view/TabInput.h"
#include "webview/view/TabZoomScroll.h"
#include "webview/view/VqWebView.h"

#include <QDebug>
#include <cmath>

namespace {

constexpr double kTapUpDelay = 0.3;
// Names the delayed release, so that it can be cancelled on its own.
const char* const kTapUpSelector = "handleSingleTapUp";

// The helper may still be on the render thread's stack: it goes once the
// layer's thread has ended.
void releaseWhenThreadEnds(ui::RefPtr<TiledPageLayer> layer, std::shared_ptr<VqWebContentViewDrawHelper> helper)
{
    if (!layer->hasThread())
        return;
    // Checks again every 10 ms; the captured references keep layer and helper alive in between.
    platform::RunLoop::main().addOneShot(0.01, [layer, helper] { releaseWhenThreadEnds(layer, helper); });
}

} // namespace

VqWebContentView::VqWebContentView(const ui::Rect& frame)
    : ui::View(frame)
{
    m_tiledLayer = TiledPageLayer::create();
    m_tiledLayer->setFrame(ui::Rect(ui::Point(0, 0), frame.size()));
    layer()->addSublayer(m_tiledLayer);
    m_drawHelper = std::make_shared<VqWebContentViewDrawHelper>();
    // The layer gets a raw pointer, which the destructor takes back before the helper can go.
    m_tiledLayer->setContentDrawDelegate(m_drawHelper.get());
    m_longPress = std::make_shared<ui::LongPressGestureRecognizer>([this](ui::GestureRecognizer&) { handleLongPress(); });
    addGestureRecognizer(m_longPress);
    setAutoresizesSubviews(true);
    setClipsToBounds(true);
    startObservingKeyboard();
}

VqWebContentView::~VqWebContentView()
{
    // A held tap release captures this, so it must not outlive the view.
    platform::RunLoop::main().cancelPerforms(this);
    stopObservingKeyboard();
    // Takes the helper's lock and so waits for a paint under way; later paints find no tab.
    setVqWebView(nullptr);
    m_tiledLayer->setContentDrawDelegate(nullptr);
    m_tiledLayer->setRenderDelegate(nullptr);
    m_tiledLayer->removeFromSuperlayer();
    m_tiledLayer->close();
    releaseWhenThreadEnds(m_tiledLayer, m_drawHelper);
}

void VqWebContentView::setVqWebView(VqWebView* view)
{
    m_drawHelper->setVqWebView(view);
    m_vqWebView = view;
}

void VqWebContentView::setContentBounds(const ui::Rect& rect)
{
    setBounds(rect);
    m_tiledLayer->setFrame(ui::Rect(ui::Point(0, 0), rect.size()));
}

void VqWebContentView::setTileSize(ui::Size size) { m_tiledLayer->setTileSize(size); }
void VqWebContentView::clearScene() { m_tiledLayer->clearScene(); }

void VqWebContentView::scrollViewDidEndZooming(ui::ScrollView& scrollView, double scale)
{
    m_tiledLayer->scrollViewDidEndZooming(scrollView, scale);
}

void VqWebContentView::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    if (superview() == &scrollView)
        m_tiledLayer->scrollViewDidScroll(scrollView);
}

// The zoom decides first: at 0.3 a tile is 128 × 128 whatever the width. From 0.5 up, a content
// width of 800.4 gives strips of 800 × 160, and one above 1030 gives 256 × 256.
ui::Size VqWebContentView::tileSizeFor(double zoom, double width)
{
    if (zoom < 0.25)
        return ui::Size(64, 64);
    if (zoom < 0.5)
        return ui::Size(128, 128);
    if (width <= 320)
        return ui::Size(320, 160);
    if (width <= 1030)
        return ui::Size(int(width + 0.5), 160);
    return ui::Size(256, 256);
}

void VqWebContentView::resetTileSize(ui::ScrollView& scrollView)
{
    setTileSize(tileSizeFor(scrollView.zoomScale(), scrollView.contentSize().width()));
}

void VqWebContentView::touchesBegan(const ui::TouchList&, ui::Event& event)
{
    // Counts the event's touches, not just the ones that began, so a second finger stops the
    // handling here.
    const ui::TouchList all = event.allTouches();
    if (all.size() != 1 || !m_vqWebView)
        return;
    ui::Touch* touch = all.front();
    if (touch->tapCount() == 1) {
        // A new tap elsewhere ends the held one first: the page must see
        // each press followed by its own release, or no click comes.
        if (m_pendingTapUp) {
            platform::RunLoop::main().cancelPerforms(this, kTapUpSelector);
            handleSingleTapUp(*m_pendingTapUp);
        }
        m_vqWebView->input().handleSingleTouch(ui::TouchPhase::Began, touch->locationInView(this), 1);
    } else if (touch->tapCount() == 2) {
        // A second press within the delay drops the first tap's release; touchesEnded then reports
        // a double tap instead.
        platform::RunLoop::main().cancelPerforms(this, kTapUpSelector);
        m_pendingTapUp.reset();
    }
}

void VqWebContentView::touchesMoved(const ui::TouchList&, ui::Event& event)
{
    const ui::TouchList all = event.allTouches();
    if (all.size() != 1 || !m_vqWebView)
        return;
    // Moves reach the page only if it has no width to scroll: in bounds 320 wide, content of 320.5
    // still passes, while from 321 on the drag is not forwarded.
    auto* scroll = dynamic_cast<ui::ScrollView*>(superview());
    if (!scroll || scroll->contentSize().width() >= scroll->bounds().width() + 1)
        return;
    ui::Touch* touch = all.front();
    m_vqWebView->input().handleSingleTouch(ui::TouchPhase::Moved, touch->locationInView(this), touch->tapCount());
}

void VqWebContentView::touchesEnded(const ui::TouchList&, ui::Event& event)
{
    const ui::TouchList all = event.allTouches();
    if (all.size() != 1 || !m_vqWebView)
        return;
    ui::Touch* touch = all.front();
    const ui::Point location = touch->locationInView(this);
    switch (touch->tapCount()) {
    // A touch that is no tap has no double tap to wait for, so its end goes out at once.
    case 0:
        m_vqWebView->input().handleSingleTouch(ui::TouchPhase::Ended, location, 0);
        break;
    case 1:
        // Kept beside the scheduled call, so that touchesBegan can deliver the release early and
        // at its own place.
        m_pendingTapUp = location;
        platform::RunLoop::main().performAfter(this, kTapUpSelector, kTapUpDelay, [this, location] { handleSingleTapUp(location); });
        break;
    case 2:
        m_vqWebView->input().handleDoubleTap(location);
        break;
    default:
        break;
    }
}

void VqWebContentView::touchesCancelled(const ui::TouchList&, ui::Event&)
{
    qDebug("touchesCancelled");
}

// The point comes by value, because touchesBegan passes the content of the very optional that is
// reset here.
void VqWebContentView::handleSingleTapUp(ui::Point location)
{
    m_pendingTapUp.reset();
    if (m_vqWebView)
        m_vqWebView->input().handleSingleTouch(ui::TouchPhase::Ended, location, 1);
}

void VqWebContentView::handleLongPress()
{
    // Only the start of the gesture counts, so one long press sends one event.
    if (m_longPress->state() != ui::GestureState::Began || !m_vqWebView)
        return;
    // Stored in the superview's coordinates, while the event below uses this view's own.
    m_longPressLocation = ui::Point(m_longPress->locationInView(superview()));
    m_vqWebView->input().handleLongPressGesture(ui::Point(m_longPress->locationInView(this)));
}
