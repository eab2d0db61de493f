#pragma once
// RunLoop.h first: Qt's "forever" macro must not see it.
#include "platform/core/RunLoop.h"

#include "foundation/thread/CoreThreadContext.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "webview/tiles/TiledPageLayer.h"
#include "webview/tiles/TileBatchPainter.h"

#include <QImage>
#include <QPainter>
#include <QUrl>
#include <QWebFrame>
#include <QWebPage>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>

namespace webviewtest {

// A real engine page on the engine thread, laid out at a width, whose
// viewport always spans its whole contents (so any clip paints right, also far
// below the first screen). Every use of the page is on the engine thread.
class EnginePage {
public:
    using PageFactory = std::function<QWebPage*()>;

    explicit EnginePage(int layoutWidth = 768, PageFactory factory = {})
    {
        engine()->performSync([&] {
            m_page = factory ? factory() : new QWebPage;
            m_page->setPreferredContentsSize(QSize(layoutWidth, 1024));
            QWebFrame* frame = m_page->mainFrame();
            frame->setScrollBarPolicy(Qt::Vertical, Qt::ScrollBarAlwaysOff);
            frame->setScrollBarPolicy(Qt::Horizontal, Qt::ScrollBarAlwaysOff);
            QObject::connect(m_page, &QWebPage::loadFinished, [this](bool ok) {
                m_page->setViewportSize(m_page->mainFrame()->contentsSize());
                m_ok = ok;
                m_loaded = true;
            });
            QObject::connect(frame, &QWebFrame::contentsSizeChanged,
                             [this](const QSize& size) { m_page->setViewportSize(size); });
        });
    }
    ~EnginePage()
    {
        engine()->performSync([&] { delete m_page; });
    }
    EnginePage(const EnginePage&) = delete;
    EnginePage& operator=(const EnginePage&) = delete;

    static WebCoreWorkerThread* engine() { return WebCoreWorkerThread::globalWebCoreThread(); }

    // Loads and waits (serving the main loop) until the engine reports the end.
    bool load(const QUrl& url, const std::function<bool(const std::function<bool()>&)>& waitUntil)
    {
        m_loaded = false;
        engine()->performSync([&] { m_page->mainFrame()->load(url); });
        return waitUntil([&] { return m_loaded.load(); }) && m_ok;
    }

    QSize contentsSize()
    {
        QSize size;
        engine()->performSync([&] { size = m_page->mainFrame()->contentsSize(); });
        return size;
    }

    // Engine thread: paints the page inside the clip (canvas coordinates).
    void paint(QPainter& painter, const QRectF& clipBox)
    {
        const QRect clip = clipBox.toAlignedRect();
        if (clip.isEmpty())
            return;
        // The frame paints its background within its contents; what lies
        // beyond them is filled here, so every pixel of the clip is painted.
        const QRect contents(QPoint(0, 0), m_page->mainFrame()->contentsSize());
        if (!contents.contains(clip)) {
            for (const QRect& outside : QRegion(clip).subtracted(QRegion(contents)))
                painter.fillRect(outside, Qt::white);
        }
        m_page->mainFrame()->render(&painter, QRegion(clip));
    }
    TileBatchPainter::PagePaint pagePaint()
    {
        return [this](QPainter& painter, const QRect& clip) { paint(painter, clip); };
    }

    // One direct paint of a canvas rectangle into a fresh image at the zoom.
    QImage renderDirect(const QRectF& canvas, double zoom, double screenScale = 1.0)
    {
        QImage image(int(std::lround(canvas.width() * zoom * screenScale)), int(std::lround(canvas.height() * zoom * screenScale)),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        engine()->performSync([&] {
            QPainter painter(&image);
            painter.scale(zoom * screenScale, zoom * screenScale);
            painter.translate(-canvas.topLeft());
            paint(painter, canvas);
        });
        return image;
    }

    // Engine thread callbacks for the page's own repaint requests.
    void onRepaint(std::function<void(const QRect&)> call)
    {
        engine()->performSync([&] { QObject::connect(m_page, &QWebPage::repaintRequested, std::move(call)); });
    }

    QWebPage* page() const { return m_page; }

private:
    QWebPage* m_page = nullptr;
    std::atomic<bool> m_loaded { false };
    std::atomic<bool> m_ok { false };
};

// The page painter of the tests: one crossing to the engine thread per batch,
// with the painting flag set before it and cleared on the engine thread.
class EnginePagePainter : public WebContentDrawDelegate {
public:
    // With `scratch` a batch is painted once through a scratch image
    // (TileBatchPainter), else context by context.
    explicit EnginePagePainter(EnginePage& page, bool scratch = true) : m_page(page), m_scratch(scratch) { }

    void drawLayer(TiledPageLayer&, ui::GraphicsContext& context) override
    {
        std::vector<ui::GraphicsContext*> one { &context };
        paintAll(one);
    }
    void drawLayerInContextArray(TiledPageLayer&, const std::vector<ui::GraphicsContext*>& contexts) override
    {
        paintAll(contexts);
    }
    bool paintsWholeClip() const override { return true; }
    void dropKeptScratch() override
    {
        EnginePage::engine()->performOnThread([] { TileBatchPainter::dropScratch(); });
    }
    void setScratch(bool scratch) { m_scratch = scratch; }
    int crossings() const { return m_crossings.load(); }
    bool flagSeenWhilePainting() const { return m_flagSeen.load(); }

private:
    void paintAll(const std::vector<ui::GraphicsContext*>& contexts)
    {
        ++m_crossings;
        CoreThreadContext& core = CoreThreadContext::instance();
        core.setFlags(CoreThreadContext::PaintingFlag);
        EnginePage::engine()->performSync([&] {
            m_flagSeen = (core.flags() & CoreThreadContext::PaintingFlag) != 0;
            if (m_scratch) {
                TileBatchPainter::paint(contexts, m_page.pagePaint(), true);
            } else {
                for (ui::GraphicsContext* context : contexts)
                    TileBatchPainter::paintOne(*context, m_page.pagePaint());
            }
            core.clearFlags(CoreThreadContext::PaintingFlag);
        });
    }
    EnginePage& m_page;
    std::atomic<bool> m_scratch;
    std::atomic<int> m_crossings { 0 };
    std::atomic<bool> m_flagSeen { false };
};

// Pixels of two images of one size that differ by more than `tolerance` in a channel.
inline int differingPixels(const QImage& a, const QImage& b, int tolerance = 8)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance
                || std::abs(qBlue(p) - qBlue(q)) > tolerance)
                ++count;
        }
    }
    return count;
}

} // namespace webviewtest
