// RunLoop.h first: Qt's "forever" macro must not see it.
#include "platform/core/RunLoop.h"

#include "platform/ui/ImageCache.h"

#include <QFileInfo>
#include <vector>

#include "platform/ui/Screen.h"

namespace ui {

namespace {
ImageCache* s_cache = nullptr;
}

void ImageCache::install() { Image::setFileLoader(&ImageCache::loadImage); }
void ImageCache::uninstall() { Image::setFileLoader({}); }
ImageCache* ImageCache::instance() { return s_cache; }

ImageCache::~ImageCache()
{
    if (m_timer)
        platform::RunLoop::main().cancelTimer(m_timer);
}

RefPtr<Image> ImageCache::loadImage(const QString& path)
{
    if (Screen::mainScreen().scale() == 2.0) {
        QFileInfo info(path);
        QString suffix = info.suffix();
        QString base = suffix.isEmpty() ? info.fileName() : info.completeBaseName();
        QString variant = info.path() + QLatin1Char('/') + base + QStringLiteral("@2x")
                          + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
        // A variant that exists but does not decode falls through to the plain file at scale 1.
        if (QFileInfo(variant).isFile()) {
            if (RefPtr<Bitmap> bitmap = getCacheImage(variant))
                return Image::imageWithBitmap(bitmap, 2.0);
        }
    }
    return Image::imageWithBitmap(getCacheImage(path), 1.0);
}

RefPtr<Bitmap> ImageCache::getCacheImage(const QString& path)
{
    if (!s_cache)
        s_cache = new ImageCache;
    return s_cache->getImage(path);
}

void ImageCache::clearCaches()
{
    // Images that still hold a bitmap keep it alive through their own references.
    delete s_cache;
    s_cache = nullptr;
}

RefPtr<Bitmap> ImageCache::getImage(const QString& path)
{
    QFileInfo info(path);
    QDateTime date = info.lastModified();
    qint64 size = info.size();
    auto it = m_images.find(path);
    // Erasing a stale entry leaves the old bitmap with the images that hold it; only later loads
    // get the new one.
    if (it != m_images.end() && (it->second.fileSize != size || it->second.date != date)) {
        m_images.erase(it);
        it = m_images.end();
    }
    RefPtr<Bitmap> bitmap;
    if (it != m_images.end()) {
        bitmap = it->second.bitmap;
    } else if (RefPtr<Image> decoded = Image::decodeFile(path)) {
        bitmap = decoded->bitmap();
        it = m_images.emplace(path, Entry { bitmap, date, size, 0 }).first;
    }
    if (!m_timer && !m_images.empty())
        m_timer = platform::RunLoop::main().addTimer(sweepInterval, sweepInterval, [] {
            if (s_cache)
                s_cache->sweep();
        });
    if (bitmap)
        it->second.lastRefCount = bitmap->refCount();
    return bitmap;
}

void ImageCache::sweep()
{
    // Paths are gathered first, since erasing inside the range loop would invalidate its iterator.
    std::vector<QString> gone;
    for (auto& [path, entry] : m_images) {
        int now = entry.bitmap->refCount();
        if (now == 1 && entry.lastRefCount == 1)
            gone.push_back(path);
        entry.lastRefCount = now;
    }
    for (const QString& path : gone)
        m_images.erase(path);
    if (m_images.empty() && this == s_cache) {
        // The cache deletes itself here, so no member may be touched afterwards; s_cache is
        // cleared first so that the next load creates a new one.
        s_cache = nullptr;
        delete this;
    }
}

} // namespace ui
