/*
 * Keeps page bodies as files named from their address, with an index of entries that tells what
 * may be reused. m_entries runs from the latest stored at the front to the oldest at the back, and
 * m_used is the sum of accountedBytes over it, so a single entry leaves through drop. store hands
 * the body to the writer and adds the entry; a timer later saves the index. load must read the
 * index before matching it with the folder, because files without an entry are deleted there.
 */
#include "net/cache/PageDiskCache.h"

#include "foundation/files/AppFolders.h"
#include "foundation/files/AppInfoUtil.h"
#include "foundation/files/VqFileUtil.h"
#include "net/cache/CacheFileName.h"
#include "net/cache/CacheRecord.h"
#include "net/cache/CacheScheme.h"
#include "net/cache/DiskCacheRW.h"
#include "net/cache/HttpFreshness.h"
#include "platform/core/Clock.h"

#include <QSet>
#include <QStringList>
#include <vector>

namespace {
// Length of a record whose three strings are all empty, as PageCacheEntry::recordSize counts it.
constexpr uint32_t kMinimumRecord = 33;
}

PageDiskCache::PageDiskCache(DiskCacheRW* writer)
    : m_writer(writer)
    , m_saveTimer(this, &PageDiskCache::saveTimerFired)
{
    createDirectory(pageResourceDirectory());
    createDirectory(pageMetaDataDirectory());
}

PageDiskCache::~PageDiskCache()
{
    if (m_dirty)
        saveIndex(QLatin1String(kIndexName));
    m_saveTimer.stop();
}

QString PageDiskCache::pagePath(const QString& url)
{
    return pageResourceDirectory() + cacheFileName(url);
}

void PageDiskCache::load()
{
    scheduleSave();
    loadIndex(QLatin1String(kIndexName));
    syncWithFiles();
}

std::list<PageCacheEntry>::iterator PageDiskCache::find(const QString& url)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->url == url)
            return it;
    }
    return m_entries.end();
}

std::list<PageCacheEntry>::const_iterator PageDiskCache::find(const QString& url) const
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->url == url)
            return it;
    }
    return m_entries.end();
}

bool PageDiskCache::contains(const QString& url) const
{
    return !url.isEmpty() && find(url) != m_entries.end();
}

bool PageDiskCache::isFresh(const PageCacheEntry& entry) const
{
    // A no-cache page may be stored, but it never counts as fresh. An expiry equal to now still
    // does.
    return entry.noCache == 0 && entry.expiry >= platform::Clock::now();
}

bool PageDiskCache::isFreshUrl(const QString& url) const
{
    if (url.isEmpty())
        return false;
    auto it = find(url);
    return it != m_entries.end() && isFresh(*it);
}

QString PageDiskCache::encodingFor(const QString& url) const
{
    auto it = find(url);
    return it != m_entries.end() ? it->encoding : QString();
}

QString PageDiskCache::mimeTypeFor(const QString& url) const
{
    auto it = find(url);
    return it != m_entries.end() ? it->mimeType : QString();
}

bool PageDiskCache::store(const CachedPageLoad& page)
{
    const QString& key = page.url;
    // An address already stored is refused, so a newer body gets in only after the old entry has
    // gone.
    if (key.isEmpty() || isLocalSchemeForCache(key) || contains(key))
        return false;
    if (page.data.isEmpty())
        return false;
    const uint32_t size = uint32_t(page.data.size());
    if (m_restricted && ((page.hasDocument && !page.mobilePage) || size > kRestrictedPageLimit))
        return false;

    PageCacheEntry entry;
    entry.url = key;
    entry.dataSize = size;
    entry.encoding = page.encoding;
    entry.mimeType = page.mimeType;
    if (page.response) {
        const CacheHeaders headers = CacheHeaders::fromResponse(*page.response);
        entry.noCache = headers.noCache ? 1 : 0;
        entry.expiry = expiryTime(headers, platform::Clock::now());
    } else {
        entry.expiry = neverExpires();
    }

    // A 30-character address with "utf-8", "text/html" and a body of 10000 bytes needs 30 + 5 + 9
    // + 33 + 10000 = 10077.
    const uint32_t needed = entry.accountedBytes();
    if (size > m_capacity || needed > m_capacity)
        return false;
    // The sum is taken in 64 bits, since in 32 bits it could wrap and look small.
    if (m_used + uint64_t(needed) >= m_capacity) {
        prune();
        // Make room from the least recent end rather than refuse while older
        // pages could go.
        while (m_used + uint64_t(needed) >= m_capacity && !m_entries.empty()) {
            evict(m_entries.back().url);
            markDirty();
        }
        if (m_used + uint64_t(needed) >= m_capacity)
            return false;
    }

    // Addresses whose hashes meet share a file name; the file holds one
    // address's body, so the older address lets go of it first, and the
    // index says so at once.
    const bool tookOver = evictHolderOfName(key);
    // The entry is added only once the write is queued. If the write fails later, fileWriteFailed
    // takes the entry out again.
    if (!m_writer->queueWrite(key, pagePath(key), page.data, this, size >= DiskCacheRW::kChunkSize))
        return false;
    m_entries.push_front(entry);
    m_used += needed;
    markDirty();
    if (tookOver)
        saveIndex(QLatin1String(kIndexName));
    return true;
}

bool PageDiskCache::evictHolderOfName(const QString& url)
{
    const QString name = cacheFileName(url);
    for (const PageCacheEntry& entry : m_entries) {
        if (entry.url != url && cacheFileName(entry.url) == name) {
            // Copied because evict erases the entry that the reference points to; for the same
            // reason the loop ends here. One match is enough, since store and syncWithFiles leave
            // one entry per file name.
            const QString holder = entry.url;
            evict(holder);
            markDirty();
            return true;
        }
    }
    return false;
}

void PageDiskCache::setCapacity(uint32_t bytes)
{
    m_capacity = bytes;
    prune();
}

void PageDiskCache::prune()
{
    if (m_used <= m_capacity)
        return;
    // Going down to about 90% leaves room for further pages: with a capacity of 1000000, a total
    // of 1000001 is cut to 900000 or less.
    const double target = double(m_capacity) * double(0.9f);
    while (!m_entries.empty()) {
        evict(m_entries.back().url);
        markDirty();
        if (m_used <= target)
            break;
    }
}

void PageDiskCache::drop(std::list<PageCacheEntry>::iterator it)
{
    // Computed anew from the entry, so an entry's strings and size must not change while it is
    // listed, or m_used would drift.
    m_used -= it->accountedBytes();
    m_entries.erase(it);
}

void PageDiskCache::evict(const QString& url)
{
    const QString path = pagePath(url);
    // Queued writes go first, so that none brings the file back after its removal.
    m_writer->dropWrites(path);
    m_writer->removeFile(path);
    auto it = find(url);
    // The url may be a reference into this very entry, as when prune passes m_entries.back().url,
    // so nothing may use it after the drop.
    if (it != m_entries.end())
        drop(it);
}

void PageDiskCache::fileWriteFailed(const QString& url)
{
    auto it = find(url);
    if (it == m_entries.end())
        return;
    drop(it);
    markDirty();
}

void PageDiskCache::clear()
{
    m_entries.clear();
    m_writer->dropWritesUnder(pageResourceDirectory());
    removeDirectoryContents(pageResourceDirectory());
    removeDirectoryContents(pageMetaDataDirectory());
    m_used = 0;
}

void PageDiskCache::markDirty()
{
    m_dirty = true;
    scheduleSave();
}

void PageDiskCache::scheduleSave()
{
    if (!m_saveTimer.isActive())
        m_saveTimer.startOneShot(kSaveDelay);
}

void PageDiskCache::saveTimerFired(Timer<PageDiskCache>*)
{
    if (m_dirty)
        saveIndex(QLatin1String(kIndexName));
}

bool PageDiskCache::saveIndex(const QString& name)
{
    const QString path = pageMetaDataDirectory() + name;
    if (m_entries.empty()) {
        m_writer->removeFile(path);
        m_dirty = false;
        return true;
    }
    std::vector<QByteArray> records;
    records.reserve(m_entries.size());
    // Written from oldest to latest: loadIndex pushes each record to the front, which restores the
    // order.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        CacheRecordWriter record;
        record.putString(it->url);
        record.putU32(it->dataSize);
        record.putString(it->encoding);
        record.putF64(it->expiry);
        record.putByte(it->noCache);
        record.putString(it->mimeType);
        records.push_back(record.finish());
    }
    if (!writeRecordFile(*m_writer, path, records))
        return false; // stays dirty: the next save tries again
    m_dirty = false;
    return true;
}

bool PageDiskCache::parseRecord(const char* bytes, uint32_t length, PageCacheEntry& entry) const
{
    CacheRecordReader record(bytes, length);
    // The fields come in the order saveIndex puts them; bytes left over make the record invalid.
    return record.getString(entry.url) && record.getU32(entry.dataSize) && record.getString(entry.encoding)
        && record.getF64(entry.expiry) && record.getByte(entry.noCache) && record.getString(entry.mimeType)
        && record.atEnd();
}

void PageDiskCache::loadIndex(const QString& name)
{
    bool emptied = false;
    const RecordFileRead result = readRecordFile(*m_writer, pageMetaDataDirectory() + name, kMinimumRecord,
        [&](const char* bytes, uint32_t length) {
            // The old entries are cleared only when a record arrives, so a missing index leaves
            // them as they were.
            if (!emptied) {
                m_entries.clear();
                m_used = 0;
                emptied = true;
            }
            PageCacheEntry entry;
            if (!parseRecord(bytes, length, entry))
                return false;
            if (isFresh(entry)) {
                m_used += entry.accountedBytes();
                m_entries.push_front(entry);
            } else {
                // Its file may hold a fresh namesake's body: the reconciling
                // that follows deletes the file when no entry keeps it.
                m_dirty = true;
            }
            return true;
        });
    if (result == RecordFileRead::Missing)
        return;
    // An index that was there but delivered no record still replaces the list.
    if (!emptied) {
        m_entries.clear();
        m_used = 0;
    }
    if (result == RecordFileRead::Damaged)
        m_dirty = true;
    scheduleSave();
}

void PageDiskCache::syncWithFiles()
{
    QStringList folders, files;
    listDirectoryEntries(pageResourceDirectory(), folders, files);
    QSet<QString> names(files.begin(), files.end());
    // From the most recent: of two addresses that name one file, the file
    // holds the later one's body, and the older entry goes.
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        const QString name = cacheFileName(it->url);
        // The remove succeeds once per file, so it fails both for an entry whose file is gone and
        // for an older entry whose name a later one has claimed.
        if (names.remove(name)) {
            ++it;
        } else {
            // The iterator moves on before the erase would invalidate it. Only the entry goes: the
            // file may belong to the later one.
            auto gone = it++;
            drop(gone);
            markDirty();
        }
    }
    // What remains in names belongs to no entry.
    for (const QString& name : names)
        m_writer->removeFile(pageResourceDirectory() + name);
}
