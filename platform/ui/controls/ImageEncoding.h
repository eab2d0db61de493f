#pragma once
#include <QByteArray>
#include <QImage>

namespace ui {

// JPEG bytes of the image at a quality from 0.0 (smallest) to 1.0 (best);
// values outside are clamped. Empty for a null image.
QByteArray imageJPEGRepresentation(const QImage& image, double quality);
// PNG bytes of the image, alpha kept. Empty for a null image.
QByteArray imagePNGRepresentation(const QImage& image);

} // namespace ui
