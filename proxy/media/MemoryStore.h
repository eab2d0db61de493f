#pragma once
#include <QString>
#include <list>
#include <map>
#include <memory>

namespace Proxy {

class MediaIdCache;
class MediaInfo;

// The process-wide memory cache of complete cacheable reply records, least
// recently used first out once their body bytes pass the cap. A media id
// whose resource is held here counts as held in memory; a record leaving the
// store tells the media id cache. Engine thread only.
class MemoryStore {
public:
    static constexpr qint64 kDefaultCapBytes = 16 * 1024 * 1024;

    // The process's store, its cap from "[Proxy] MemoryStoreBytes".
    static MemoryStore& shared();
    // Evictions are told to ids.
    MemoryStore(qint64 capBytes, MediaIdCache& ids);
    MemoryStore(const MemoryStore&) = delete;
    MemoryStore& operator=(const MemoryStore&) = delete;

    // Keeps a complete record under its URL (replacing an older one).
    void put(const QString& url, const std::shared_ptr<MediaInfo>& record);
    // The record, now the most recently used; none when not held.
    std::shared_ptr<MediaInfo> find(const QString& url);
    bool contains(const QString& url) const { return m_byUrl.count(url) != 0; }
    void clear();

    qint64 bytes() const { return m_bytes; }
    qint64 capBytes() const { return m_cap; }

private:
    struct Held {
        QString url;
        std::shared_ptr<MediaInfo> record;
    };
    void evict(std::list<Held>::iterator it);

    qint64 m_cap;
    MediaIdCache& m_ids;
    qint64 m_bytes = 0;
    std::list<Held> m_order; // most recent first
    std::map<QString, std::list<Held>::iterator> m_byUrl;
};

} // namespace Proxy
