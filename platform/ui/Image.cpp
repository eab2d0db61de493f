/*
 * Turns image files and byte buffers into premultiplied-ARGB bitmaps and wraps them as images with
 * a scale, an orientation and caps. A name is resolved to a path, a path goes to the installed
 * loader or else to the plain decoder, and decoded pixels pass through one factory that answers
 * null for a missing or null bitmap. The loader and the resolver are process-wide state.
 */
#include "platform/ui/Image.h"

#include <QBuffer>
#include <QImageReader>

namespace ui {

namespace {

Image::FileLoader& fileLoader()
{
    static Image::FileLoader loader;
    return loader;
}

Image::NameResolver& nameResolver()
{
    static Image::NameResolver resolver;
    return resolver;
}

QImage premultiplied(QImage image)
{
    // An image already in this format keeps sharing its pixels with the caller's QImage; only
    // other formats cost a conversion.
    if (image.isNull() || image.format() == QImage::Format_ARGB32_Premultiplied)
        return image;
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

Bitmap::Bitmap(QImage image)
    : m_image(premultiplied(std::move(image)))
{
}

Image::Image(RefPtr<Bitmap> bitmap, double scale, ImageOrientation orientation)
    : m_bitmap(std::move(bitmap))
    , m_scale(scale > 0 ? scale : 1.0)
    , m_orientation(orientation)
{
}

RefPtr<Image> Image::imageWithContentsOfFile(const QString& path)
{
    if (fileLoader())
        return fileLoader()(path);
    return decodeFile(path);
}

RefPtr<Image> Image::imageNamed(const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    return imageWithContentsOfFile(nameResolver() ? nameResolver()(name) : name);
}

RefPtr<Image> Image::decodeFile(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    QImageReader reader(path);
    // The bytes decide the format, so a PNG named .jpg still decodes.
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull())
        return nullptr;
    return imageWithQImage(image);
}

RefPtr<Image> Image::imageWithData(const QByteArray& data, double scale)
{
    QImage image = QImage::fromData(data);
    if (image.isNull())
        return nullptr;
    return imageWithQImage(image, scale);
}

RefPtr<Image> Image::imageWithBitmap(RefPtr<Bitmap> bitmap, double scale, ImageOrientation orientation)
{
    if (!bitmap || bitmap->image().isNull())
        return nullptr;
    return RefPtr<Image>(new Image(std::move(bitmap), scale, orientation));
}

RefPtr<Image> Image::imageWithQImage(const QImage& image, double scale)
{
    if (image.isNull())
        return nullptr;
    return imageWithBitmap(makeRef<Bitmap>(image), scale);
}

void Image::setFileLoader(FileLoader loader)
{
    fileLoader() = std::move(loader);
}

void Image::setNameResolver(NameResolver resolver)
{
    nameResolver() = std::move(resolver);
}

Size Image::size() const
{
    // A 200 x 100 pixel bitmap at scale 2 is 100 x 50 points, or 50 x 100 when turned Left or
    // Right.
    Size s(m_bitmap->width() / m_scale, m_bitmap->height() / m_scale);
    if (m_orientation == ImageOrientation::Left || m_orientation == ImageOrientation::Right)
        s.transpose();
    return s;
}

RefPtr<Image> Image::stretchableImage(int leftCapWidth, int topCapHeight) const
{
    // The copy shares the bitmap and so counts as one more holder of it.
    RefPtr<Image> copy(new Image(m_bitmap, m_scale, m_orientation));
    copy->m_leftCap = std::max(0, leftCapWidth);
    copy->m_topCap = std::max(0, topCapHeight);
    return copy;
}

} // namespace ui
