/*
 * Encodes images in memory as JPEG or PNG through one shared helper, with an empty array standing
 * for failure.
 */
#include "platform/ui/controls/ImageEncoding.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace ui {

namespace {

QByteArray encode(const QImage& image, const char* format, int quality)
{
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    // A failed write gives an empty result, not the bytes written so far.
    if (!writer.write(image))
        return {};
    return bytes;
}

} // namespace

QByteArray imageJPEGRepresentation(const QImage& image, double quality)
{
    // Clamping lets NaN through, so it is replaced by full quality first.
    if (std::isnan(quality))
        quality = 1.0;
    // JPEG has no alpha: flatten onto white so transparent parts do not turn black.
    QImage flat(image.size(), QImage::Format_RGB32);
    if (image.isNull())
        return {};
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    // The writer takes whole numbers: 0.75 becomes 75, and 1.5 is clamped to 100.
    return encode(flat, "jpeg", int(std::lround(std::clamp(quality, 0.0, 1.0) * 100)));
}

QByteArray imagePNGRepresentation(const QImage& image)
{
    return encode(image, "png", -1);
}

} // namespace ui
