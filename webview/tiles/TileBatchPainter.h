#pragma once
#include "platform/ui/GraphicsContext.h"

#include <QPainter>
#include <QRect>
#include <cstddef>
#include <functional>
#include <vector>

// Paints a batch of tile contexts with one page paint: the union of their
// clips is painted once into a scratch image at the batch's scale, and each
// tile's part is copied into its context; contexts that are windows of one
// image placed as in the batch (a tile block) are painted through it in place. A page paint has a fixed cost per
// call, so a batch of small tiles costs about one paint of its area. A batch
// whose contexts differ in scale, or are not a plain scale and a whole-pixel
// shift, is painted context by context. For page painters on the engine thread.
class TileBatchPainter {
public:
    // Paints the page into the painter within the canvas clip (the painter's
    // transformation maps canvas space onto its pixels).
    using PagePaint = std::function<void(QPainter& painter, const QRect& canvasClip)>;

    // `paintsWholeClip`: the page paint covers every pixel of its clip.
    static void paint(const std::vector<ui::GraphicsContext*>& contexts, const PagePaint& paintPage, bool paintsWholeClip = false);
    // One context on its own.
    static void paintOne(ui::GraphicsContext& context, const PagePaint& paintPage);

    // The calling thread's scratch image, kept from batch to batch, let go
    // (kept while a batch on this thread's stack paints through it).
    static void dropScratch();
    // The bytes the calling thread keeps for its next batch.
    static size_t scratchBytes();
};
