#pragma once
#include "foundation/files/AppInfoUtil.h"
#include "net/cache/CachedLoads.h"
#include "net/cache/DiskCacheRW.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class PageDiskCache;
class SubResDiskCache;

// The one engine-side entry to the page and sub-resource disk caches: whether
// caching is on, how much disk they may take, and the lookups the scheme
// factory, the file transaction and the proxy ask. Engine thread only.
class DiskCacheManager {
public:
    static constexpr uint32_t chunkSize = DiskCacheRW::kChunkSize;
    static constexpr float freeSpaceShare = 0.8f;
    using FileSystemQuery = std::function<bool(FileSystemInfo&)>;

    static DiskCacheManager& instance();
    static DiskCacheManager* existingInstance();

    // The process-wide instance comes from instance(); tests make their own
    // with the file-system figures injected.
    explicit DiskCacheManager(FileSystemQuery query = {});
    ~DiskCacheManager();
    DiskCacheManager(const DiskCacheManager&) = delete;
    DiskCacheManager& operator=(const DiskCacheManager&) = delete;

    // The DiskCacheMode setting: 0 off, 1 small mobile pages and small
    // resources only, anything else unrestricted.
    void setMode(int mode);
    int mode() const { return m_mode; }
    bool isEnabled() const { return m_enabled; }
    // Once per process.
    void loadIndexes();
    bool indexesLoaded() const { return m_indexesLoaded; }

    uint32_t computeCapacity() const;
    // Recompute from free space, or take value when it is non-zero; then
    // split: four fifths to the sub-resources, the rest to the pages.
    void prune(bool recompute, uint32_t value = 0);
    uint32_t capacity() const { return m_capacity; }
    void clear();

    bool storePage(const CachedPageLoad& page);
    // 0 disabled, else 1 not stored, 2 queued, 3 already cached.
    int storeResource(const CachedResourceLoad& resource);

    QString encodingForUrl(const QString& url);
    // The MIME type a hit is served with; null when unknown.
    QString mimeTypeForUrl(const QString& url);
    // The bytes of a cached sub-resource; null when not cached.
    QByteArray loadResource(const QString& url);
    // "file://" URLs of a fresh copy, or of any copy; null when none.
    QString pageFileUrl(const QString& url);
    QString subResourceFileUrl(const QString& url);
    bool hasFreshEntry(const QString& url);

    PageDiskCache& pageCache() { return *m_pageCache; }
    SubResDiskCache& subResourceCache() { return *m_subResourceCache; }
    DiskCacheRW& writer() { return *m_writer; }

private:
    QString fileUrl(const QString& url, bool fresh);

    FileSystemQuery m_query;
    std::unique_ptr<DiskCacheRW> m_writer;
    std::unique_ptr<SubResDiskCache> m_subResourceCache;
    std::unique_ptr<PageDiskCache> m_pageCache;
    uint32_t m_capacity = 0;
    int m_mode = 1;
    bool m_indexesLoaded = false;
    bool m_enabled = false;
};
