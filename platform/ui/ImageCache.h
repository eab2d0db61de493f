#pragma once
#include <QDateTime>
#include <QString>
#include <map>

#include "platform/ui/Image.h"

namespace ui {

// Shares one decoded bitmap per image file among everyone who loads it by
// path, and drops a bitmap once only the cache holds it (reference count 1)
// at two sweeps in a row; sweeps run every 10 s on the main run loop while
// the cache is not empty. A file whose size or date changed is decoded again.
// On a scale-2 screen a "name@2x.ext" file beside the asked one is used at
// scale 2. Main thread only.
class ImageCache {
public:
    // Routes every Image::imageWithContentsOfFile of the process through the cache.
    static void install();
    static void uninstall();

    // The image for a path through the cache (scale-2 variant when there is one).
    static RefPtr<Image> loadImage(const QString& path);
    // The cached bitmap for exactly this path, creating the cache when needed.
    static RefPtr<Bitmap> getCacheImage(const QString& path);
    // Drops every cached bitmap and the cache itself (memory warnings, teardown).
    static void clearCaches();

    // The cache while it exists (it goes away once empty).
    static ImageCache* instance();
    size_t count() const { return m_images.size(); }
    bool contains(const QString& path) const { return m_images.count(path) != 0; }
    // One sweep, as the timer runs it.
    void sweep();

    static constexpr double sweepInterval = 10.0;

private:
    ImageCache() = default;
    ~ImageCache();
    RefPtr<Bitmap> getImage(const QString& path);

    struct Entry {
        RefPtr<Bitmap> bitmap;
        QDateTime date;
        qint64 fileSize = 0;
        int lastRefCount = 0;
    };
    std::map<QString, Entry> m_images;
    uint64_t m_timer = 0;
};

} // namespace ui
