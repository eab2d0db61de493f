#pragma once
#include <QImage>
#include <QSize>

#include <cstddef>

// Pixel memory of tile pictures mapped on its own instead of taken from
// malloc's heap: freed, its pages go back to the system at once. From the
// heap, a hidden tab's freed tile bitmaps stay behind as holes between
// smaller blocks that the process never gives back. A mapping costs a page
// fault per 4 KiB on its first draw, so callers reuse it where they can
// (TileBufferSlot). Any thread.
namespace mappedpixels {

// Fresh zeroed memory of `bytes`, null when the system has none.
uchar* map(size_t bytes);
void unmap(uchar* data, size_t bytes);
// A premultiplied image of `size` over its own mapping, unmapped when the
// last copy of the image ends; null when no memory is left.
QImage image(QSize size);

} // namespace mappedpixels
