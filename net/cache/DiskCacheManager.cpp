/*
 * Switches and sizes the page and sub-resource caches and answers lookups over both. The two share
 * one DiskCacheRW and divide one capacity, worked out from the disk's total and free space. Stores
 * and file URLs are refused while m_enabled is false, which it is until setMode is called with a
 * non-zero mode. Lookups over both caches ask the page cache first and the sub-resource cache only
 * when that has no match.
 */
#include "net/cache/DiskCacheManager.h"

#include "foundation/files/AppFolders.h"
#include "net/cache/CacheFileName.h"
#include "net/cache/PageDiskCache.h"
#include "net/cache/SiteLabel.h"
#include "net/cache/SubResDiskCache.h"

#include <atomic>

namespace {
std::atomic<DiskCacheManager*> g_instance { nullptr };

constexpr uint64_t MiB = 1024 * 1024;

// The upper limit in bytes for a kind and total size. The bounds are uneven: exactly 256 MiB still
// gets 30 MiB, but exactly 512 MiB already falls in the 60 MiB step. A kind other than 0 or 1 gets
// 0, and so no capacity at all.
int64_t stepFor(int32_t kind, uint64_t total)
{
    if (kind == 0) {
        if (total <= 256 * MiB)
            return 30 * MiB;
        if (total < 512 * MiB)
            return 40 * MiB;
        if (total <= 1024 * MiB)
            return 60 * MiB;
        return 100 * MiB;
    }
    if (kind == 1) {
        if (total <= 30 * MiB)
            return 5 * MiB;
        if (total <= 50 * MiB)
            return 8 * MiB;
        if (total <= 80 * MiB)
            return 10 * MiB;
        return 15 * MiB;
    }
    return 0;
}
} // namespace

DiskCacheManager& DiskCacheManager::instance()
{
    static DiskCacheManager* manager = [] {
        auto* created = new DiskCacheManager;
        g_instance.store(created);
        return created;
    }();
    return *manager;
}

DiskCacheManager* DiskCacheManager::existingInstance()
{
    return g_instance.load();
}

DiskCacheManager::DiskCacheManager(FileSystemQuery query)
    : m_query(query ? std::move(query) : FileSystemQuery([](FileSystemInfo& info) { return fileSystemInfo(info); }))
    , m_writer(std::make_unique<DiskCacheRW>())
    , m_subResourceCache(std::make_unique<SubResDiskCache>(m_writer.get()))
    , m_pageCache(std::make_unique<PageDiskCache>(m_writer.get()))
{
    // Passes the restricted flag on to both caches; setMode also switches caching on, so m_enabled
    // has to be put back afterwards.
    setMode(1);
    m_enabled = false;
}

DiskCacheManager::~DiskCacheManager()
{
    // Both caches were given the writer's raw pointer, so they go before it.
    m_pageCache.reset();
    m_subResourceCache.reset();
    m_writer.reset();
}

void DiskCacheManager::setMode(int mode)
{
    m_mode = mode;
    m_enabled = mode != 0;
    m_pageCache->setRestricted(mode == 1);
    m_subResourceCache->setRestricted(mode == 1);
}

void DiskCacheManager::loadIndexes()
{
    if (m_indexesLoaded)
        return;
    m_indexesLoaded = true;
    m_subResourceCache->load();
    m_pageCache->load();
}

uint32_t DiskCacheManager::computeCapacity() const
{
    FileSystemInfo info;
    // Kind 2 has no step, so a query that fills in nothing ends at 0.
    info.kind = 2;
    info.totalBytes = 0;
    info.freeBytes = 0;
    m_query(info);
    const int64_t scaled = int64_t(float(info.freeBytes) * freeSpaceShare);
    if (int64_t(info.totalBytes) <= 0 || scaled <= 0)
        return 0;
    const int64_t step = stepFor(info.kind, info.totalBytes);
    // The smaller of the step and four fifths of the free space: with kind 0 and 400 MiB total the
    // step is 40 MiB, so 100 MiB free gives 40 MiB and 20 MiB free about 16 MiB.
    return uint32_t(std::min(step, scaled));
}

void DiskCacheManager::prune(bool recompute, uint32_t value)
{
    if (recompute)
        m_capacity = computeCapacity();
    else if (value != 0)
        m_capacity = value;
    // The pages take the remainder, so no byte is lost to rounding: 30 MiB splits into 24 and 6.
    // Both limits are set before either cache prunes.
    const uint32_t subResources = m_capacity * 4 / 5;
    m_subResourceCache->setCapacity(subResources);
    m_pageCache->setCapacity(m_capacity - subResources);
    m_pageCache->prune();
    m_subResourceCache->prune();
}

void DiskCacheManager::clear()
{
    m_subResourceCache->clear();
    m_pageCache->clear();
}

bool DiskCacheManager::storePage(const CachedPageLoad& page)
{
    return m_enabled && m_pageCache->store(page);
}

int DiskCacheManager::storeResource(const CachedResourceLoad& resource)
{
    return m_enabled ? m_subResourceCache->store(resource) : 0;
}

QString DiskCacheManager::encodingForUrl(const QString& url)
{
    // A page entry settles it even if its encoding is null; the sub-resource cache is not asked
    // then.
    if (m_pageCache->contains(url))
        return m_pageCache->encodingFor(url);
    return m_subResourceCache->encodingFor(url);
}

QString DiskCacheManager::mimeTypeForUrl(const QString& url)
{
    if (m_pageCache->contains(url))
        return m_pageCache->mimeTypeFor(url);
    return m_subResourceCache->mimeTypeFor(url);
}

QByteArray DiskCacheManager::loadResource(const QString& url)
{
    return m_subResourceCache->loadBody(url);
}

QString DiskCacheManager::fileUrl(const QString& url, bool fresh)
{
    if (url.startsWith(QLatin1String("file://")) || !url.startsWith(QLatin1String("http://")) || !m_enabled)
        return QString();
    if (fresh ? m_pageCache->isFreshUrl(url) : m_pageCache->contains(url))
        return QStringLiteral("file://") + PageDiskCache::pagePath(url);
    // A stale copy stays: the presence lookup that follows may still serve it.
    if (fresh ? m_subResourceCache->isFresh(url, true) : m_subResourceCache->contains(url))
        return QStringLiteral("file://") + SubResDiskCache::bodyPath(url);
    return QString();
}

QString DiskCacheManager::pageFileUrl(const QString& url)
{
    return fileUrl(url, true);
}

QString DiskCacheManager::subResourceFileUrl(const QString& url)
{
    return fileUrl(url, false);
}

bool DiskCacheManager::hasFreshEntry(const QString& url)
{
    // Unlike fileUrl, this also looks up https addresses.
    if (url.startsWith(QLatin1String("file://")) || !m_enabled)
        return false;
    if (m_pageCache->isFreshUrl(url))
        return true;
    return m_subResourceCache->isFresh(url);
}
