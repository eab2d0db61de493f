#pragma once
#include <QRect>

#include <optional>
#include <vector>

class PageTile;

// Where the tiles of one batch lie in one block of pixels: each tile's bitmap
// at its place in the batch's pixels (device pixels, canvas (0, 0) at the
// origin), as the tile's own drawing transformation puts it. There is none
// for tiles of different scales or off whole pixels.
struct TileBatchLayout {
    QRect block;                // in the batch's pixels
    double scale = 0;           // pixels per canvas unit
    std::vector<QRect> tiles; // each tile's bitmap, in the block

    static std::optional<TileBatchLayout> of(const std::vector<const PageTile*>& tiles);
};
