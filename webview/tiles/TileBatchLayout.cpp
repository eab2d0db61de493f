/*
 * Places the tiles' bitmaps on one shared pixel grid, growing the bounding block as it goes, then
 * makes the positions relative to that block. One tile that does not fit ends the whole layout
 * with nullopt.
 */
#include "webview/tiles/TileBatchLayout.h"

#include "webview/tiles/PageTile.h"

#include <cmath>

namespace {

bool whole(double v) { return std::fabs(v - std::round(v)) < 1e-6; }

} // namespace

std::optional<TileBatchLayout> TileBatchLayout::of(const std::vector<const PageTile*>& tiles, const std::vector<ui::Rect>& clips)
{
    if (tiles.empty() || clips.size() != tiles.size())
        return std::nullopt;
    TileBatchLayout layout;
    int paintedLeft = 0, paintedRight = 0;
    for (size_t i = 0; i < tiles.size(); ++i) {
        const PageTile& tile = *tiles[i];
        // As the tile's context maps canvas space: screen scale times grid scale.
        const double k = TileContext::pixelsPerPoint() * double(tile.scale());
        if (i == 0)
            layout.scale = k;
        else if (std::fabs(k - layout.scale) > 1e-9)
            return std::nullopt;
        const ui::Rect canvas = tile.rcInCanvas();
        // At k = 1.5, y = 256 gives pixel 384, but y = 255 gives 382.5 and no layout.
        if (!whole(canvas.x() * k) || !whole(canvas.y() * k))
            return std::nullopt;
        const QRect bitmap(QPoint(int(std::lround(canvas.x() * k)), int(std::lround(canvas.y() * k))),
                           TileContext::pixelSize(tile.rcInView().width(), tile.rcInView().height()));
        for (const QRect& other : layout.tiles)
            if (other.intersects(bitmap))
                return std::nullopt;
        layout.tiles.push_back(bitmap);
        layout.block |= bitmap;
        // The 1e-6 keeps rounding noise from widening the span: a left edge of 99.9999999 becomes
        // 100, not 99.
        const int left = int(std::floor(clips[i].x() * k + 1e-6));
        const int right = int(std::ceil((clips[i].x() + clips[i].width()) * k - 1e-6));
        paintedLeft = i == 0 ? left : std::min(paintedLeft, left);
        paintedRight = i == 0 ? right : std::max(paintedRight, right);
    }
    // Only the sides are compared. QRect::right() is left + width - 1, so the exclusive edge is
    // added up here.
    if (layout.block.left() < paintedLeft || layout.block.left() + layout.block.width() > paintedRight)
        return std::nullopt;
    // Must wait for the last tile, since each one can still move the block's corner.
    for (QRect& bitmap : layout.tiles)
        bitmap.translate(-layout.block.topLeft());
    return layout;
}
