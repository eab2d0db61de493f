/*
 * Keeps copies of downloaded resources as numbered files, found again by their address. A copy
 * begins with addEntry, grows through writeData and ends with finishEntry; checkEntry then tells
 * whether it can be served. m_entries and m_order list the same live entries, while m_total counts
 * the bytes of these and of the pending ones against m_capacity. removeEntry only moves an entry
 * to m_pending; its file goes later, through eviction, a new entry for the same address or
 * clear(). An index file carries finished entries over to the next run.
 */
#include "net/ext/PluginDataCache.h"
#include "foundation/config/IniFile.h"
#include "foundation/config/IniSection.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/AppInfoUtil.h"
#include "foundation/files/VqFileUtil.h"
#include "platform/core/Clock.h"
#include <algorithm>
#include <cmath>

namespace {
PluginDataCache* g_cache = nullptr;

double now()
{
    return platform::Clock::now();
}

// Nine digits at most keep the number inside an int, so load() can use toInt() on it.
bool isDecimalName(const QString& name)
{
    if (name.isEmpty() || name.size() > 9)
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}
}

// g_cache is set only once the constructor has returned, so nothing that load() calls may come
// back here.
PluginDataCache& PluginDataCache::instance()
{
    if (!g_cache)
        g_cache = new PluginDataCache;
    return *g_cache;
}

bool PluginDataCache::exists()
{
    return g_cache != nullptr;
}

void PluginDataCache::destroyInstance()
{
    delete g_cache;
    g_cache = nullptr;
}

PluginDataCache::PluginDataCache()
{
    load();
}

// Frees the records alone; the files and the index stay on disk for a later load().
PluginDataCache::~PluginDataCache()
{
    qDeleteAll(m_entries);
    for (PluginDataCacheEntry* e : m_pending)
        delete e;
}

// The folder for main entries is the parent of the other one and also holds the index. Entry names
// are plain numbers, so they cannot clash with "cache" or "cached.ini".
QString PluginDataCache::cacheFolder(uint8_t main)
{
    return main ? flashDirectory() : flashDirectory() + QStringLiteral("cache/");
}

QString PluginDataCache::cacheFolderUrl(uint8_t main)
{
    return QStringLiteral("file://") + cacheFolder(main);
}

QString PluginDataCache::indexPath()
{
    return flashDirectory() + QStringLiteral("cached.ini");
}

// Query and fragment are dropped, so "movie.swf?v=1" and "movie.swf?v=2" share one entry.
QString PluginDataCache::entryKey(const ResourceRequest& request)
{
    return request.url().adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
}

static bool isFileRequest(const ResourceRequest& request)
{
    return request.url().scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0;
}

int64_t PluginDataCache::freeSpace() const
{
    if (m_freeSpace)
        return m_freeSpace();
    FileSystemInfo info;
    info.kind = 2;
    // A failed query counts as no free space, which makes haveDiskFor refuse the new entry.
    return fileSystemInfo(info) ? int64_t(info.freeBytes) : 0;
}

// Marks the index as out of date but writes it only at 7, 15, 23 and so on entries, to spare the
// disk. finishEntry and clear() save at once.
void PluginDataCache::countChanged()
{
    m_clean = false;
    if (m_entries.size() % 8 == 7)
        saveIndex();
}

void PluginDataCache::insert(PluginDataCacheEntry* entry)
{
    m_entries.insert(entry->url, entry);
    m_order.append(entry->url);
}

void PluginDataCache::takeOut(PluginDataCacheEntry* entry)
{
    // Compares the pointer as well as the address, so that an entry no longer listed cannot push
    // out a newer one for the same address.
    if (m_entries.value(entry->url) != entry)
        return;
    m_entries.remove(entry->url);
    m_order.removeOne(entry->url);
    countChanged();
}

// Returns 0 when there is nothing to use, 1 when the file can be served and 2 while the copy is
// still being written. A hit changes the entry: it becomes Served and counts as the most recently
// used.
int PluginDataCache::checkEntry(const ResourceRequest& request)
{
    if (isFileRequest(request))
        return 0;
    PluginDataCacheEntry* e = find(entryKey(request));
    if (!e)
        return 0;
    if (now() > e->expire) {
        removeEntry(e);
        return 0;
    }
    switch (e->state) {
    case PluginDataCacheEntry::Finishing:
    case PluginDataCacheEntry::Served:
    case PluginDataCacheEntry::Complete:
        if (!fileExists(e->path)) {
            removeEntry(e);
            return 0;
        }
        // Each hit on a main entry starts its lifetime afresh; other entries keep the expiry they
        // were given.
        if (e->main)
            e->expire = now() + e->interval;
        e->useSequence = ++m_useCounter;
        e->state = PluginDataCacheEntry::Served;
        return 1;
    case PluginDataCacheEntry::Created:
    case PluginDataCacheEntry::Writing:
        // Still being written: its file may not exist yet.
        return 2;
    default:
        return 0;
    }
}

QUrl PluginDataCache::fileUrl(const ResourceRequest& request) const
{
    const PluginDataCacheEntry* e = find(entryKey(request));
    return e ? QUrl(cacheFolderUrl(e->main) + e->name) : QUrl();
}

QString PluginDataCache::responseUrl(const ResourceRequest& request) const
{
    const PluginDataCacheEntry* e = find(entryKey(request));
    return e ? e->responseUrl : QString();
}

QString PluginDataCache::filePath(const ResourceRequest& request) const
{
    const PluginDataCacheEntry* e = find(entryKey(request));
    return e ? e->path : QString();
}

// An address already listed gives true and is left untouched, whatever its state. Otherwise the
// new entry only reserves the expected size; its file appears with the first writeData.
bool PluginDataCache::addEntry(const ResourceRequest& request, const ResourceResponse& response, uint8_t main, const QString& expireTime)
{
    if (isFileRequest(request))
        return false;
    const QString key = entryKey(request);
    if (find(key))
        return true;
    bool isNumber = false;
    const qlonglong days = expireTime.trimmed().toLongLong(&isNumber);
    // The lifetime is in days, at most 7: "3" gives 259200 seconds, "30" gives 604800, and text
    // that is not a number also gives 604800.
    const double lifetime = double(isNumber ? std::min<qlonglong>(days, 7) : 7) * 86400.0;
    // No lifetime, or one already over: nothing worth copying.
    if (lifetime <= 0)
        return false;
    // An unknown length counts as nothing until the copy is complete.
    const int64_t expected = std::max<int64_t>(response.expectedContentLength(), 0);
    // Both checks come before the entry exists, because they may delete entries or empty the whole
    // cache.
    if (!makeRoom(expected) || !haveDiskFor(expected))
        return false;

    auto* e = new PluginDataCacheEntry;
    // Both folders share one counter, so a number is not used twice between them.
    e->name = QString::number(++m_nameCounter);
    e->accounted = expected;
    e->url = key;
    e->expire = now() + lifetime;
    e->interval = lifetime;
    e->main = main;
    e->writing = true;
    e->path = cacheFolder(main) + e->name;
    e->state = PluginDataCacheEntry::Created;
    // A removed copy of the same address may still wait for deletion. Its file and its share of
    // m_total go now.
    for (size_t i = 0; i < m_pending.size(); ++i) {
        if (m_pending[i]->url == key) {
            deletePending(i);
            break;
        }
    }
    insert(e);
    m_total += expected;
    countChanged();
    e->useSequence = ++m_useCounter;
    return true;
}

void PluginDataCache::setResponseUrl(const ResourceRequest& request, const QString& url)
{
    if (PluginDataCacheEntry* e = find(entryKey(request)))
        e->responseUrl = url;
}

// Returns the bytes written or a negative value. The entry is looked up by address on each call,
// so a copy that was evicted or cleared in between gives -1 and no stale pointer is used.
int64_t PluginDataCache::writeData(const ResourceRequest& request, const char* bytes, int64_t length)
{
    PluginDataCacheEntry* e = find(entryKey(request));
    if (!e || !e->writing || !bytes || length < 0)
        return -1;
    if (e->state == PluginDataCacheEntry::Created) {
        e->file = std::make_unique<UniformDataHandler>();
        if (!e->file->open(e->path, 8, UniformDataHandler::OpenRule::CreateIfMissing)) {
            e->state = PluginDataCacheEntry::Failed;
            removeEntry(e);
            return -1;
        }
        e->state = PluginDataCacheEntry::Writing;
    }
    if (e->state != PluginDataCacheEntry::Writing)
        return -1;
    const int64_t result = e->file->write(bytes, length);
    if (result < 0) {
        e->state = PluginDataCacheEntry::Failed;
        // The entry leaves the live lists but stays allocated in m_pending, so its reserved bytes
        // count until it is deleted.
        removeEntry(e);
        return result;
    }
    e->written += result;
    return result;
}

// A failed copy is removed. A good one has its file closed before it becomes Complete and enters
// the index.
void PluginDataCache::finishEntry(const ResourceRequest& request, bool ok)
{
    PluginDataCacheEntry* e = find(entryKey(request));
    if (!e)
        return;
    if (!ok) {
        removeEntry(e);
        return;
    }
    if (e->writing) {
        e->state = PluginDataCacheEntry::Finishing;
        // Swaps the reserved size for the real one: 8000 expected and 5000 written lowers the
        // total by 3000, while an unknown length, reserved as 0, raises it by 5000.
        m_total += e->written - e->accounted;
        e->accounted = e->written;
        if (e->file)
            e->file->close();
        e->file.reset();
        e->writing = false;
    }
    e->state = PluginDataCacheEntry::Complete;
    // saveIndex does nothing while the index counts as current, so the mark has to go first.
    m_clean = false;
    saveIndex();
}

void PluginDataCache::removeEntry(PluginDataCacheEntry* e)
{
    // checkEntry has already offered this file to a caller, so the entry and its file stay.
    // Callers cannot rely on the entry being gone afterwards.
    if (e->state == PluginDataCacheEntry::Served)
        return;
    takeOut(e);
    if (e->file)
        e->file->close();
    e->file.reset();
    e->state = PluginDataCacheEntry::Removed;
    m_pending.push_back(e);
}

// Final step for live and pending entries alike: gives back the bytes, deletes the file and frees
// the record, so the pointer is dead afterwards. A Removed entry has already left the live lists
// and skips takeOut.
void PluginDataCache::deleteEntry(PluginDataCacheEntry* e)
{
    m_total -= e->accounted;
    if (e->file)
        e->file->close();
    e->file.reset();
    removeFile(e->path);
    if (e->state != PluginDataCacheEntry::Removed)
        takeOut(e);
    delete e;
}

void PluginDataCache::deletePending(size_t index)
{
    PluginDataCacheEntry* e = m_pending[index];
    m_pending.erase(m_pending.begin() + long(index));
    deleteEntry(e);
}

// Data larger than the whole capacity is refused before anything is evicted.
bool PluginDataCache::makeRoom(int64_t bytes)
{
    if (m_capacity < bytes)
        return false;
    if (m_capacity >= m_total + bytes)
        return true;
    // Free a good share at once, and never less than the new data needs.
    const int64_t share = m_total < int64_t(0.3 * m_capacity) ? 0 : int64_t(std::floor(0.3 * m_capacity));
    return evict(std::max(m_total + bytes - m_capacity, share));
}

// Pending entries go first, since nobody can find them any more. After that each round scans the
// live ones and deletes one or two, so the loop ends even if the need is never met.
bool PluginDataCache::evict(int64_t need)
{
    int64_t freed = 0;
    while (freed < need && !m_pending.empty()) {
        freed += m_pending.front()->accounted;
        deletePending(0);
    }
    while (freed < need && !m_entries.isEmpty()) {
        PluginDataCacheEntry* candidate = nullptr;
        PluginDataCacheEntry* second = nullptr;
        const double t = now();
        for (const QString& key : std::as_const(m_order)) {
            PluginDataCacheEntry* e = m_entries.value(key);
            if (!candidate) {
                candidate = e;
                continue;
            }
            if (e->state == PluginDataCacheEntry::Served)
                continue;
            if (t > e->expire) {
                candidate = e;
                // Leaves the expired entry as the only one deleted in this round.
                second = nullptr;
                break;
            }
            // A lower sequence means a longer time since the last use.
            if (e->useSequence < candidate->useSequence) {
                second = candidate;
                candidate = e;
            }
        }
        // Deletion waits until the scan is over, because takeOut changes m_order.
        for (PluginDataCacheEntry* e : { candidate, second }) {
            if (!e || freed >= need)
                continue;
            freed += e->accounted;
            deleteEntry(e);
        }
    }
    return freed >= need;
}

// Free space must exceed the new data: 500 free for 500 bytes is refused. When there is enough but
// the disk is low, the whole cache is emptied and the new entry still goes ahead.
bool PluginDataCache::haveDiskFor(int64_t bytes)
{
    const int64_t free = freeSpace();
    if (free <= bytes)
        return false;
    if (free <= kLowDiskSpace)
        clear();
    return true;
}

void PluginDataCache::clear()
{
    // Entries are freed here and not through deleteEntry, whose takeOut would change m_entries
    // during the loop. Nothing is subtracted on the way, so m_total is set to zero below.
    for (PluginDataCacheEntry* e : std::as_const(m_entries)) {
        if (e->file)
            e->file->close();
        removeFile(e->path);
        delete e;
    }
    m_entries.clear();
    m_order.clear();
    while (!m_pending.empty())
        deletePending(0);
    m_total = 0;
    m_clean = false;
    saveIndex();
    removeDirectory(flashDirectory(), true);
    createDirectory(cacheFolder(0));
}

// Rebuilds the live entries from the index. Reading ends at the first missing or incomplete item,
// while an item with an unusable name or a repeated address is just skipped.
void PluginDataCache::load()
{
    m_clean = true;
    // The first folder contains the second, so it is created first.
    if ((!directoryExists(cacheFolder(1)) && !createDirectory(cacheFolder(1)))
        || (!directoryExists(cacheFolder(0)) && !createDirectory(cacheFolder(0))))
        return;
    IniFile ini;
    if (!ini.loadFromFile(indexPath()))
        return;
    static const char* const keys[] = { "url", "response_url", "expire", "expireinterval", "name", "length", "main" };
    for (int n = 1;; ++n) {
        const IniSection* section = ini.section(QStringLiteral("item%1").arg(n));
        if (!section)
            break;
        QHash<QString, QString> v;
        bool complete = true;
        for (const char* key : keys) {
            QString value;
            if (!section->value(QLatin1String(key), value)) {
                complete = false;
                break;
            }
            v.insert(QLatin1String(key), value);
        }
        if (!complete)
            break;
        const QString url = v.value(QStringLiteral("url"));
        const QString name = v.value(QStringLiteral("name"));
        // The file name comes from a file on disk: digits only.
        if (url.isEmpty() || !isDecimalName(name) || find(url))
            continue;
        // Continues above the highest number found, so new files do not overwrite those of loaded
        // entries.
        m_nameCounter = std::max(m_nameCounter, name.toInt());
        auto* e = new PluginDataCacheEntry;
        e->url = url;
        e->responseUrl = v.value(QStringLiteral("response_url"));
        e->written = e->accounted = std::max<qlonglong>(v.value(QStringLiteral("length")).toLongLong(), 0);
        e->expire = v.value(QStringLiteral("expire")).toDouble();
        e->interval = v.value(QStringLiteral("expireinterval")).toDouble();
        e->main = v.value(QStringLiteral("main")) != QLatin1String("0");
        e->writing = false;
        e->name = name;
        e->path = cacheFolder(e->main) + name;
        e->state = PluginDataCacheEntry::Complete;
        // Expired entries lose their file as well. Entries dropped here or for a missing file mark
        // the index as out of date, and the next save leaves them out.
        if (now() > e->expire) {
            removeFile(e->path);
            delete e;
            m_clean = false;
            continue;
        }
        if (!fileExists(e->path)) {
            delete e;
            m_clean = false;
            continue;
        }
        insert(e);
        m_total += e->accounted;
    }
}

// Writes the finished entries in their list order, and only when something changed since the last
// save or load.
void PluginDataCache::saveIndex()
{
    if (m_clean)
        return;
    IniFile ini;
    int n = 0;
    for (const QString& key : std::as_const(m_order)) {
        const PluginDataCacheEntry* e = m_entries.value(key);
        // Copies still being written and those without data are left out. Counting only the saved
        // ones keeps the item numbers free of gaps, at which load() would stop.
        if ((e->state != PluginDataCacheEntry::Served && e->state != PluginDataCacheEntry::Complete) || e->written <= 0)
            continue;
        const QString section = QStringLiteral("item%1").arg(++n);
        ini.writeValue(section, QStringLiteral("url"), e->url);
        ini.writeValue(section, QStringLiteral("response_url"), e->responseUrl);
        // Times are cut to whole seconds, so 1000.7 is stored as 1000 and a reloaded entry may
        // expire up to a second earlier.
        ini.writeValue(section, QStringLiteral("expire"), QString::number(uint32_t(e->expire)));
        ini.writeValue(section, QStringLiteral("expireinterval"), QString::number(uint32_t(e->interval)));
        ini.writeValue(section, QStringLiteral("name"), e->name);
        ini.writeValue(section, QStringLiteral("length"), QString::number(e->written));
        ini.writeValue(section, QStringLiteral("main"), QString::number(e->main));
    }
    if (!directoryExists(flashDirectory()))
        createDirectory(flashDirectory());
    // If saving fails the mark stays, and the next call tries again.
    if (ini.saveToFile(indexPath()))
        m_clean = true;
}
