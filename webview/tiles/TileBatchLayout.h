#pragma once
#include "platform/ui/Geometry.h"

#include <QRect>

#include <optional>
#include <vector>

class PageTile;

// Where the tiles of one batch lie in one block of pixels: each tile's bitmap
// at its place in the batch's pixels (device pixels, canvas (0, 0) at the
// origin), as the tile's own drawing transformation puts it. There is none
// for tiles of different scales or off whole pixels, nor when the tiles stick
// out sideways beyond what the batch paints: the page paints about a third
// slower into rows spread wider than its area, more than the copy out of a
// scratch image costs.
struct TileBatchLayout {
    QRect block;                // in the batch's pixels
    double scale = 0;           // pixels per canvas unit
    std::vector<QRect> tiles; // each tile's bitmap, in the block

    // `clips`: each tile's clip in canvas space.
    static std::optional<TileBatchLayout> of(const std::vector<const PageTile*>& tiles, const std::vector<ui::Rect>& clips);
};
