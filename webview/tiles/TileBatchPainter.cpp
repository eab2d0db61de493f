#include "webview/tiles/TileBatchPainter.h"

#include "webview/tiles/PixelRowCopy.h"

#include <QImage>
#include <QRegion>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>

namespace {

bool whole(double v) { return std::fabs(v - std::round(v)) < 1e-6; }

struct Placement {
    double scale;
    QPoint shift;   // device pixel of canvas (0, 0)
    QRect device;   // the clip in the context's pixels
};

std::optional<Placement> placementOf(ui::GraphicsContext& context)
{
    const QTransform t = context.ctm();
    if (t.type() > QTransform::TxScale || std::fabs(t.m11() - t.m22()) > 1e-9 || t.m11() <= 0)
        return std::nullopt;
    if (!whole(t.dx()) || !whole(t.dy()))
        return std::nullopt;
    const QRectF box = t.mapRect(context.clipBoundingBox());
    if (!whole(box.x()) || !whole(box.y()) || !whole(box.width()) || !whole(box.height()))
        return std::nullopt;
    return Placement { t.m11(), QPoint(int(std::lround(t.dx())), int(std::lround(t.dy()))),
                       QRect(int(std::lround(box.x())), int(std::lround(box.y())), int(std::lround(box.width())),
                             int(std::lround(box.height()))) };
}

// The scratch image of the painting thread, over memory kept from batch to
// batch: a screen-sized image costs more to allocate and fault in than to
// paint into. Its rows are exactly the batch's width: the page paints a third
// slower into rows spread over a wider stride (a smaller batch after a wider
// one). Let go once the tiles have idled (dropScratch).
struct Scratch {
    std::unique_ptr<uint32_t[]> kept;
    size_t keptPixels = 0;
    int batches = 0; // painting through it on this thread's stack
};
thread_local Scratch t_scratch;

QImage scratchOf(const QSize& size)
{
    std::unique_ptr<uint32_t[]>& kept = t_scratch.kept;
    size_t& keptPixels = t_scratch.keptPixels;
    const size_t pixels = size_t(size.width()) * size_t(size.height());
    if (pixels > keptPixels) {
        kept.reset(new uint32_t[pixels]);
        keptPixels = pixels;
    }
    return QImage(reinterpret_cast<uchar*>(kept.get()), size.width(), size.height(), size.width() * int(sizeof(uint32_t)),
                  QImage::Format_ARGB32_Premultiplied);
}

// When every context is a window of one image, each placed in it as in the
// batch: that image's part under the batch area (null otherwise).
QImage sharedTarget(const std::vector<ui::GraphicsContext*>& contexts, const std::vector<Placement>& placements, const QRect& area)
{
    const std::optional<ui::GraphicsContext::Window>& first = contexts.front()->windowOf();
    if (!first || first->whole.isNull())
        return QImage();
    const QImage& whole = first->whole;
    // The whole image's pixel of the batch's (0, 0).
    const QPoint origin = first->origin + placements.front().shift;
    for (size_t i = 1; i < contexts.size(); ++i) {
        const std::optional<ui::GraphicsContext::Window>& window = contexts[i]->windowOf();
        if (!window || window->whole.constBits() != whole.constBits() || window->origin + placements[i].shift != origin)
            return QImage();
    }
    const QRect target = area.translated(origin);
    if (!whole.rect().contains(target) || whole.format() != QImage::Format_ARGB32_Premultiplied)
        return QImage();
    // Over the same memory: painting it paints the windows.
    uchar* data = const_cast<uchar*>(whole.constBits()) + size_t(target.y()) * size_t(whole.bytesPerLine()) + size_t(target.x()) * 4;
    return QImage(data, target.width(), target.height(), whole.bytesPerLine(), QImage::Format_ARGB32_Premultiplied);
}

// Copies the scratch's pixels at `from` into the context's pixels `device`
// straight, when that is what drawing them in copy mode would do: the
// context's own image, its clip that rect, nothing faded. The target was
// last shown repaints ago, out of the cache: its stores go around it.
bool copyInto(ui::GraphicsContext& context, const QRect& device, const QImage& scratch, const QPoint& from)
{
    const QImage* target = context.targetImage();
    if (!target || !context.clipIsItsBox() || context.alpha() != 1.0)
        return false;
    const QImage& image = *target;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    const QRect rect = device & image.rect();
    const QPoint source = from + (rect.topLeft() - device.topLeft());
    if (rect.isEmpty())
        return true;
    if (!scratch.rect().contains(QRect(source, rect.size())))
        return false;
    // The painter's own memory (a window of a block shares it: no detach).
    uchar* bits = const_cast<uchar*>(image.constBits()) + size_t(rect.y()) * size_t(image.bytesPerLine()) + size_t(rect.x()) * 4;
    const uchar* src = scratch.constBits() + size_t(source.y()) * size_t(scratch.bytesPerLine()) + size_t(source.x()) * 4;
    pixelrows::copyStreaming(reinterpret_cast<uint32_t*>(bits), size_t(image.bytesPerLine()), reinterpret_cast<const uint32_t*>(src),
                             size_t(scratch.bytesPerLine()), rect.width(), rect.height());
    return true;
}

} // namespace

void TileBatchPainter::dropScratch()
{
    if (t_scratch.batches > 0)
        return;
    t_scratch.kept.reset();
    t_scratch.keptPixels = 0;
}

size_t TileBatchPainter::scratchBytes()
{
    return t_scratch.keptPixels * sizeof(uint32_t);
}

void TileBatchPainter::paintOne(ui::GraphicsContext& context, const PagePaint& paintPage)
{
    const QRect clip = context.clipBoundingBox().toAlignedRect();
    if (!clip.isEmpty())
        paintPage(context.painter(), clip);
}

void TileBatchPainter::paint(const std::vector<ui::GraphicsContext*>& contexts, const PagePaint& paintPage, bool paintsWholeClip)
{
    if (contexts.size() < 2) {
        for (ui::GraphicsContext* context : contexts)
            paintOne(*context, paintPage);
        return;
    }
    std::vector<Placement> placements;
    QRect area; // in the batch's pixels, (0, 0) at canvas (0, 0)
    QRegion clips;
    for (ui::GraphicsContext* context : contexts) {
        std::optional<Placement> p = placementOf(*context);
        if (!p || (!placements.empty() && std::fabs(p->scale - placements.front().scale) > 1e-9)) {
            for (ui::GraphicsContext* each : contexts)
                paintOne(*each, paintPage);
            return;
        }
        area |= p->device.translated(-p->shift);
        clips += p->device.translated(-p->shift);
        placements.push_back(*p);
    }
    if (area.isEmpty())
        return;
    const double scale = placements.front().scale;
    const QRectF canvas(area.x() / scale, area.y() / scale, area.width() / scale, area.height() / scale);
    if (paintsWholeClip) {
        // Windows of one block: painted in place, nothing to copy.
        QImage target = sharedTarget(contexts, placements, area);
        if (!target.isNull()) {
            QPainter painter(&target);
            // The windows' pixels outside their clips keep their old picture.
            if (clips != QRegion(area))
                painter.setClipRegion(clips.translated(-area.topLeft()));
            painter.setTransform(QTransform(scale, 0, 0, scale, -area.x(), -area.y()));
            paintPage(painter, canvas.toAlignedRect());
            return;
        }
    }
    struct InBatch {
        InBatch() { ++t_scratch.batches; }
        ~InBatch() { --t_scratch.batches; }
    } inBatch;
    QImage scratch = scratchOf(area.size());
    if (!paintsWholeClip)
        scratch.fill(Qt::transparent);
    {
        QPainter painter(&scratch);
        painter.setTransform(QTransform(scale, 0, 0, scale, -area.x(), -area.y()));
        paintPage(painter, canvas.toAlignedRect());
    }
    for (size_t i = 0; i < contexts.size(); ++i) {
        const Placement& p = placements[i];
        if (copyInto(*contexts[i], p.device, scratch, p.device.topLeft() - p.shift - area.topLeft()))
            continue;
        QPainter& painter = contexts[i]->painter();
        painter.save();
        painter.resetTransform();
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(p.device.topLeft(), scratch, p.device.translated(-p.shift - area.topLeft()));
        painter.restore();
    }
}
