#include "webview/tiles/PackedTilePicture.h"

#include "webview/tiles/MappedPixels.h"

#include <zlib.h>

namespace {
// The fastest level: the packing shares the render thread with painting, and
// the next levels pack a text page barely smaller.
constexpr int kLevel = 1;
}

std::shared_ptr<const PackedTilePicture> PackedTilePicture::pack(const ui::Image& picture)
{
    // A window of a larger image has rows spread over the larger one's: packed tight.
    const QImage& shown = picture.qimage();
    const QImage image = shown.bytesPerLine() == shown.width() * 4 || shown.depth() != 32 ? shown : shown.copy();
    auto packed = std::make_shared<PackedTilePicture>();
    packed->m_size = image.size();
    packed->m_format = image.format();
    packed->m_bytesPerLine = image.bytesPerLine();
    packed->m_scale = picture.scale();
    uLongf length = compressBound(uLong(image.sizeInBytes()));
    packed->m_data.resize(qsizetype(length));
    if (compress2(reinterpret_cast<Bytef*>(packed->m_data.data()), &length, image.constBits(), uLong(image.sizeInBytes()), kLevel) != Z_OK)
        return nullptr;
    packed->m_data.resize(qsizetype(length));
    packed->m_data.squeeze();
    return packed;
}

ui::RefPtr<ui::Image> PackedTilePicture::unpack() const
{
    // A tile's own pictures are mapped on their own (see MappedPixels).
    QImage image = m_format == QImage::Format_ARGB32_Premultiplied ? mappedpixels::image(m_size) : QImage(m_size, m_format);
    if (image.isNull() || image.bytesPerLine() != m_bytesPerLine)
        return nullptr;
    uLongf length = uLongf(image.sizeInBytes());
    if (uncompress(image.bits(), &length, reinterpret_cast<const Bytef*>(m_data.constData()), uLong(m_data.size())) != Z_OK
        || length != uLongf(image.sizeInBytes()))
        return nullptr;
    return ui::Image::imageWithQImage(image, m_scale);
}
