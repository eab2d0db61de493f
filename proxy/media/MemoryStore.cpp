/*
 * Keeps complete records in a list ordered by use, with a map from URL to list position. put and
 * find bring a record to the front, and put drops from the back while the body bytes exceed the
 * cap. evict updates list, map and byte count together before it tells the id cache.
 */
#include "proxy/media/MemoryStore.h"
#include "foundation/settings/CSettingManager.h"
#include "proxy/media/MediaIdCache.h"
#include "proxy/stream/MediaInfo.h"

namespace Proxy {

MemoryStore& MemoryStore::shared()
{
    static MemoryStore* store = [] {
        qint64 cap = kDefaultCapBytes;
        if (const CSettingManager* settings = CSettingManager::existingInstance()) {
            bool ok = false;
            const qint64 set = settings->bundleValue(QStringLiteral("Proxy"), QStringLiteral("MemoryStoreBytes")).toLongLong(&ok);
            if (ok && set >= 0)
                cap = set;
        }
        return new MemoryStore(cap, MediaIdCache::shared());
    }();
    return *store;
}

MemoryStore::MemoryStore(qint64 capBytes, MediaIdCache& ids)
    : m_cap(capBytes)
    , m_ids(ids)
{
}

void MemoryStore::put(const QString& url, const std::shared_ptr<MediaInfo>& record)
{
    if (!record || !record->isComplete())
        return;
    auto old = m_byUrl.find(url);
    // A replaced record does not go through evict: the URL stays held, so its ids must remain on
    // offer.
    if (old != m_byUrl.end()) {
        m_bytes -= old->second->record->body().size();
        m_order.erase(old->second);
        m_byUrl.erase(old);
    }
    m_order.push_front(Held {url, record});
    m_byUrl[url] = m_order.begin();
    m_bytes += record->body().size();
    // A record larger than the cap empties the store, itself last: with cap 100 and 60 held,
    // adding 120 gives 180, then 120, then 0.
    while (m_bytes > m_cap && !m_order.empty())
        evict(std::prev(m_order.end()));
}

std::shared_ptr<MediaInfo> MemoryStore::find(const QString& url)
{
    auto it = m_byUrl.find(url);
    if (it == m_byUrl.end())
        return nullptr;
    m_order.splice(m_order.begin(), m_order, it->second);
    return it->second->record;
}

void MemoryStore::evict(std::list<Held>::iterator it)
{
    // Copied because erasing the list node destroys it->url, which removeURL still needs.
    const QString url = it->url;
    m_bytes -= it->record->body().size();
    m_byUrl.erase(url);
    m_order.erase(it);
    m_ids.removeURL(url);
}

void MemoryStore::clear()
{
    while (!m_order.empty())
        evict(std::prev(m_order.end()));
}

} // namespace Proxy
