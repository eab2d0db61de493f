#pragma once
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"

#include <QImage>
#include <memory>

// The bitmap of one tile draw: a fresh premultiplied image of
// ceil(s × w) × ceil(s × h) pixels for a size of w × h points (both truncated
// to integers), s being the screen scale; user space has its origin at the
// top left, y down, in points.
class TileContext {
public:
    // `clear`: start transparent; a draw that covers every pixel skips it.
    TileContext(double width, double height, bool clear = true);
    // Draws into `image` (of pixelSize(width, height)), kept as it is.
    TileContext(QImage image);
    // The bitmap's size in pixels for a size of w × h points.
    static QSize pixelSize(double width, double height);
    // Pixels per point of every tile bitmap (the screen scale).
    static double pixelsPerPoint();
    ~TileContext();
    TileContext(const TileContext&) = delete;
    TileContext& operator=(const TileContext&) = delete;

    ui::GraphicsContext& context() { return *m_context; }
    QPainter& painter() { return m_context->painter(); }
    const QImage& pixels() const { return m_image; }
    double screenScale() const { return m_screenScale; }
    // Contexts alive now, in the whole process (tests: nothing leaks).
    static int liveCount();

    // Ends drawing (once) and hands the pixels over, without a copy, as an
    // image of `pixelsPerPoint`.
    ui::RefPtr<ui::Image> finish(double pixelsPerPoint);
    // Ends drawing without an image.
    void end();

private:
    void begin();

    QImage m_image;
    std::unique_ptr<ui::GraphicsContext> m_context;
    double m_screenScale;
};
