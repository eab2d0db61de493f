#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>

#include "platform/ui/Geometry.h"

namespace ui {

// A decoded bitmap in premultiplied ARGB, shared between the images made from
// it. Its reference count tells how many holders it has (the image cache
// relies on that).
class Bitmap : public platform::RefCounted {
public:
    explicit Bitmap(QImage image);
    const QImage& image() const { return m_image; }
    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }

private:
    QImage m_image;
};

enum class ImageOrientation { Up, Down, Left, Right };

// An image at a scale (pixels per point), optionally stretchable with caps:
// drawn larger than its size, the part between the caps is stretched and the
// caps keep their size.
class Image : public platform::RefCounted {
public:
    // Loads by path through the installed file loader (the image cache once
    // the start-up routes loading through it); null when the file is no image.
    static RefPtr<Image> imageWithContentsOfFile(const QString& path);
    // Resolves the name to a path through the installed name resolver (the
    // theme service), then loads it by path.
    static RefPtr<Image> imageNamed(const QString& name);
    // The platform's own loader: decodes the file (PNG, JPEG, ICO, ...) with no cache.
    static RefPtr<Image> decodeFile(const QString& path);
    static RefPtr<Image> imageWithData(const QByteArray& data, double scale = 1.0);
    static RefPtr<Image> imageWithBitmap(RefPtr<Bitmap> bitmap, double scale = 1.0,
                                         ImageOrientation orientation = ImageOrientation::Up);
    static RefPtr<Image> imageWithQImage(const QImage& image, double scale = 1.0);

    using FileLoader = std::function<RefPtr<Image>(const QString& path)>;
    using NameResolver = std::function<QString(const QString& name)>;
    // Set once at launch on the main thread; an empty function restores the default.
    static void setFileLoader(FileLoader loader);
    static void setNameResolver(NameResolver resolver);

    // Size in points.
    Size size() const;
    double scale() const { return m_scale; }
    ImageOrientation orientation() const { return m_orientation; }
    const RefPtr<Bitmap>& bitmap() const { return m_bitmap; }
    const QImage& qimage() const { return m_bitmap->image(); }

    int leftCapWidth() const { return m_leftCap; }
    int topCapHeight() const { return m_topCap; }
    bool isStretchable() const { return m_leftCap > 0 || m_topCap > 0; }
    // The same bitmap with caps in points; the stretched part is the one column
    // (row) after the left (top) cap, as on the tablet.
    RefPtr<Image> stretchableImage(int leftCapWidth, int topCapHeight) const;

private:
    Image(RefPtr<Bitmap> bitmap, double scale, ImageOrientation orientation);

    RefPtr<Bitmap> m_bitmap;
    double m_scale = 1.0;
    ImageOrientation m_orientation = ImageOrientation::Up;
    int m_leftCap = 0;
    int m_topCap = 0;
};

} // namespace ui
