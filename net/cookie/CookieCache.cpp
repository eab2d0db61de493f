/*
 * Keeps cookies in memory, grouped by domain, under a total size limit and a count limit per
 * domain. Adding over the total limit first evicts other domains in insertion order, writing
 * unsaved ones out; the target domain then loses its oldest cookies if it is full. A domain's size
 * and the overall total must change together with its cookie list, and m_domains and m_order must
 * hold the same keys.
 */
#include "net/cookie/CookieCache.h"
#include "foundation/base/StaticLocal.h"
#include "foundation/device/MemoryPressure.h"
#include "foundation/settings/BundleLimit.h"
#include "net/cookie/CookieDomains.h"
#include "net/cookie/CookieRW.h"

namespace {
StaticLocal<CookieCache> g_cache;

uint32_t limitForMemory()
{
    int total = 0;
    int available = 0;
    getMemoryStatistics(total, available);
    // Evaluated once, when the cache is constructed; later changes in free memory do not move the
    // limit.
    return available >= 33554432 ? 61440 : 15360;
}
}

CookieCache& CookieCache::instance()
{
    return g_cache.get();
}

bool CookieCache::exists()
{
    return g_cache.exists();
}

CookieCache::CookieCache()
    : m_limit(limitForMemory())
    , m_perDomainLimit(bundleLimit("CookiesPerDomain", 180))
{
}

CookieCache::~CookieCache()
{
    qDeleteAll(m_domains);
}

CookieDomainEntry* CookieCache::domain(const QString& key)
{
    return m_domains.value(key, nullptr);
}

void CookieCache::add(std::unique_ptr<CookieEntry> entry, bool fromFile)
{
    const uint32_t size = entry->size();
    const QString key = entry->record().domain;
    // Eviction must come before the lookup below, as it deletes domain entries and could leave d
    // dangling.
    if (m_total + size > m_limit)
        evict(key, size);
    CookieDomainEntry* d = domain(key);
    if (!d) {
        d = new CookieDomainEntry;
        m_domains.insert(key, d);
        m_order.append(key);
    }
    // One site cannot plant cookies without end (a host flooded with them
    // answers every request with an error): the oldest make room.
    while (!d->cookies.empty() && d->cookies.size() >= m_perDomainLimit) {
        // With a limit of 0 the loop ends on its empty test, so front() is not called on an empty
        // list.
        const uint32_t oldSize = d->cookies.front()->size();
        d->cookies.erase(d->cookies.begin());
        d->size -= oldSize;
        m_total -= oldSize;
        // Dropping a cookie makes the list differ from the file, so the domain has to be written
        // again.
        fromFile = false;
    }
    d->cookies.push_back(std::move(entry));
    d->saved = fromFile;
    d->size += size;
    m_total += size;
}

// Hands the cookie with the same name, domain and path over to the caller, or null. The domain
// entry stays even when its list becomes empty.
std::unique_ptr<CookieEntry> CookieCache::takeNamesake(const CookieRecord& record)
{
    CookieDomainEntry* d = domain(record.domain);
    if (!d)
        return nullptr;
    for (auto it = d->cookies.begin(); it != d->cookies.end(); ++it) {
        const CookieRecord& r = (*it)->record();
        if (r.name == record.name && r.domain == record.domain && r.path == record.path) {
            std::unique_ptr<CookieEntry> old = std::move(*it);
            d->cookies.erase(it);
            d->size -= old->size();
            m_total -= old->size();
            d->saved = false;
            return old;
        }
    }
    return nullptr;
}

void CookieCache::evict(const QString& keepDomain, uint32_t size)
{
    // i moves on only past a kept domain; after a removal the next key slides into the same index.
    for (int i = 0; i < m_order.size() && m_total + size > m_limit;) {
        const QString key = m_order.at(i);
        if (domainKeyFor(key).endsWith(keepDomain, Qt::CaseInsensitive)) {
            ++i;
            continue;
        }
        CookieDomainEntry* d = m_domains.value(key);
        if (d && !d->saved) {
            // The temporary writer's destruction saves every other unsaved
            // domain as well.
            CookieRW writer;
            writer.writeDomain(*d, key);
        }
        if (d)
            m_total -= d->size;
        m_order.removeAt(i);
        m_domains.remove(key);
        delete d;
    }
}

void CookieCache::clear()
{
    // Frees the entries without writing them, so unsaved cookies are dropped.
    qDeleteAll(m_domains);
    m_domains.clear();
    m_order.clear();
    m_total = 0;
}
