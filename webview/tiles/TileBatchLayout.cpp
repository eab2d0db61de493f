#include "webview/tiles/TileBatchLayout.h"

#include "webview/tiles/PageTile.h"

#include <cmath>

namespace {

bool whole(double v) { return std::fabs(v - std::round(v)) < 1e-6; }

} // namespace

std::optional<TileBatchLayout> TileBatchLayout::of(const std::vector<const PageTile*>& tiles)
{
    if (tiles.empty())
        return std::nullopt;
    TileBatchLayout layout;
    for (size_t i = 0; i < tiles.size(); ++i) {
        const PageTile& tile = *tiles[i];
        // As the tile's context maps canvas space: screen scale times grid scale.
        const double k = TileContext::pixelsPerPoint() * double(tile.scale());
        if (i == 0)
            layout.scale = k;
        else if (std::fabs(k - layout.scale) > 1e-9)
            return std::nullopt;
        const ui::Rect canvas = tile.rcInCanvas();
        if (!whole(canvas.x() * k) || !whole(canvas.y() * k))
            return std::nullopt;
        const QRect bitmap(QPoint(int(std::lround(canvas.x() * k)), int(std::lround(canvas.y() * k))),
                           TileContext::pixelSize(tile.rcInView().width(), tile.rcInView().height()));
        for (const QRect& other : layout.tiles)
            if (other.intersects(bitmap))
                return std::nullopt;
        layout.tiles.push_back(bitmap);
        layout.block |= bitmap;
    }
    for (QRect& bitmap : layout.tiles)
        bitmap.translate(-layout.block.topLeft());
    return layout;
}
