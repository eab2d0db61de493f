#pragma once
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace testsupport {

// A square of one colour as PNG bytes, for peers and stores that serve pictures.
inline QByteArray onePng(const QColor& colour, int side, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(side, side, format);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace testsupport
