#pragma once
#include "foundation/thread/Timer.h"
#include "net/cache/CachedLoads.h"
#include "net/cache/IFileObserver.h"
#include "net/cache/PageCacheEntry.h"

#include <QString>
#include <cstdint>
#include <list>

class DiskCacheRW;

// Main documents of visited pages on disk, most recently stored first, with
// their index "pageMetaData.dat" and a byte budget that evicts the least
// recent pages. Engine thread only.
class PageDiskCache : public IFileObserver {
public:
    static constexpr double kSaveDelay = 60;
    static constexpr uint32_t kRestrictedPageLimit = 40960;
    static constexpr const char* kIndexName = "pageMetaData.dat";

    explicit PageDiskCache(DiskCacheRW* writer);
    ~PageDiskCache() override;

    void load();
    // True when the page was queued for writing.
    bool store(const CachedPageLoad& page);
    bool contains(const QString& url) const;
    bool isFresh(const PageCacheEntry& entry) const;
    bool isFreshUrl(const QString& url) const;
    QString encodingFor(const QString& url) const;
    QString mimeTypeFor(const QString& url) const;
    void setCapacity(uint32_t bytes);
    void prune();
    void evict(const QString& url);
    void clear();
    bool saveIndex(const QString& name);
    void loadIndex(const QString& name);
    void syncWithFiles();
    void scheduleSave();
    void saveTimerFired(Timer<PageDiskCache>*);

    // Mode 1 keeps only small mobile pages.
    void setRestricted(bool restricted) { m_restricted = restricted; }

    // A write that failed leaves no entry that names a missing file.
    void fileWriteFailed(const QString& url) override;

    uint32_t capacity() const { return m_capacity; }
    uint32_t used() const { return m_used; }
    bool dirty() const { return m_dirty; }
    size_t count() const { return m_entries.size(); }
    bool saveScheduled() const { return m_saveTimer.isActive(); }
    // Head first.
    const std::list<PageCacheEntry>& entries() const { return m_entries; }
    static QString pagePath(const QString& url);

private:
    std::list<PageCacheEntry>::iterator find(const QString& url);
    std::list<PageCacheEntry>::const_iterator find(const QString& url) const;
    void drop(std::list<PageCacheEntry>::iterator it);
    // Evicts the entry of another address whose file name is the address's.
    bool evictHolderOfName(const QString& url);
    void markDirty();
    bool parseRecord(const char* record, uint32_t length, PageCacheEntry& entry) const;

    DiskCacheRW* m_writer;
    std::list<PageCacheEntry> m_entries;
    uint32_t m_capacity = 0;
    uint32_t m_used = 0;
    bool m_dirty = false;
    bool m_restricted = false;
    Timer<PageDiskCache> m_saveTimer;
};
