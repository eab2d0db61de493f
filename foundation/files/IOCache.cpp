/*
 * Keeps records in a hash for lookup and in a doubly linked list for insertion order, and deletes
 * from the oldest end once the count passes the capacity. Hash, list and m_count must change
 * together, since eviction walks the list but erases from the hash by the record's own path.
 */
#include "foundation/files/IOCache.h"

#include "foundation/files/VqFileUtil.h"

IOCache::IOCache(int capacity)
    : m_capacity(capacity)
{
}

IOCache::~IOCache()
{
    empty();
}

// Detaches the record from the list only; the caller updates the hash and m_count. A missing
// neighbour means the record was at that end, so the end pointer moves instead.
void IOCache::unlink(CachedIOResource* record)
{
    if (record->m_newer)
        record->m_newer->m_older = record->m_older;
    else
        m_newest = record->m_older;
    if (record->m_older)
        record->m_older->m_newer = record->m_newer;
    else
        m_oldest = record->m_newer;
    record->m_newer = record->m_older = nullptr;
}

// path must equal record->path(), because evict erases by the latter.
void IOCache::insert(const QString& path, CachedIOResource* record)
{
    if (!record)
        return;
    CachedIOResource* existing = m_map.value(path);
    // Filing the same record again must stop here, or the replacement below would delete it before
    // linking it.
    if (existing == record)
        return;
    if (existing) {
        unlink(existing);
        m_map.remove(path);
        delete existing;
        --m_count;
    }
    record->m_older = m_newest;
    record->m_newer = nullptr;
    if (m_newest)
        m_newest->m_newer = record;
    m_newest = record;
    if (!m_oldest)
        m_oldest = record;
    m_map.insert(path, record);
    ++m_count;
    evict();
}

void IOCache::remove(const QString& path)
{
    CachedIOResource* record = m_map.take(path);
    if (!record)
        return;
    unlink(record);
    delete record;
    --m_count;
}

CachedIOResource* IOCache::find(const QString& path) const
{
    return m_map.value(path);
}

void IOCache::setDisabled(bool disabled)
{
    m_disabled = disabled;
    if (disabled)
        empty();
}

void IOCache::setCapacity(int capacity)
{
    m_capacity = capacity;
    evict();
}

bool IOCache::fileFor(const QString& path)
{
    if (auto* record = dynamic_cast<CachedFileIO*>(find(path)))
        return record->exists();
    bool exists = fileExists(path);
    insert(path, new CachedFileIO(path, exists));
    // Answers from the local value because insert may already have evicted the new record, as with
    // a capacity of 0.
    return exists;
}

void IOCache::evict()
{
    while (m_count > m_capacity && m_oldest) {
        CachedIOResource* oldest = m_oldest;
        m_map.remove(oldest->path());
        unlink(oldest);
        delete oldest;
        --m_count;
    }
}

void IOCache::empty()
{
    for (CachedIOResource* record : qAsConst(m_map))
        delete record;
    m_map.clear();
    m_newest = m_oldest = nullptr;
    m_count = 0;
}

CoreIOCache& CoreIOCache::instance()
{
    static CoreIOCache* cache = new CoreIOCache;
    return *cache;
}
