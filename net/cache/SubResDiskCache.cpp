/*
 * Keeps sub-resource bodies and their metadata on disk through a shared writer, with the sites in
 * memory as the working copy. The index supplies each site's size at start; the first lookup that
 * reaches a site reads its records, drops the unusable ones and recounts the size. Storing checks
 * the budget, adds the entry and then queues the body, and a refused or failed write takes the
 * entry out again. Changes wait for a delayed save, except that a body file name taken over by
 * another address is recorded at once. Bulky deletions run from timers of their own.
 */
#include "net/cache/SubResDiskCache.h"
#include <QHash>

#include "foundation/files/AppFolders.h"
#include "foundation/files/AppInfoUtil.h"
#include "foundation/files/FilePaths.h"
#include "foundation/files/TextFileReader.h"
#include "foundation/files/TextFileWriter.h"
#include "foundation/files/VqFileUtil.h"
#include "net/cache/CacheFileName.h"
#include "net/cache/CacheRecord.h"
#include "net/cache/CacheScheme.h"
#include "net/cache/DiskCacheRW.h"
#include "net/cache/HttpFreshness.h"
#include "net/cache/SiteLabel.h"
#include "platform/core/Clock.h"

#include <QMimeDatabase>
#include <QStringList>
#include <vector>

namespace {
// Length of a record whose two strings are empty, in step with SubResEntry::recordSize().
constexpr uint32_t kMinimumRecord = 33;
constexpr int kIndexLineBuffer = 128;
// Up to this many stray files or folders are tolerated, and a site or index with no more items
// than this is not checked for strays at all.
constexpr int kOrphanSlack = 5;

QString siteFolder(const QString& label)
{
    return subResourceDirectory() + label + QLatin1Char('/');
}

QString siteMetaPath(const QString& label)
{
    return subResourceMetaDataDirectory() + label + QLatin1String(".dat");
}

// Moves a folder aside as "<folder>.tmp" for later deletion; answers the new
// path with its "/", or empty when the move failed.
QString moveAside(const QString& folder)
{
    QString from = folder;
    stripTrailingSlash(from);
    const QString to = from + QLatin1String(".tmp");
    // A folder left from an earlier move would occupy the target name.
    if (directoryExists(to))
        removeDirectory(to, true);
    if (!moveFile(from, to))
        return QString();
    return to + QLatin1Char('/');
}
} // namespace

SubResDiskCache::SubResDiskCache(DiskCacheRW* writer)
    : m_writer(writer)
    , m_saveTimer(this, &SubResDiskCache::saveTimerFired)
    , m_folderRemovalTimer(this, &SubResDiskCache::removeRenamedFolders)
    , m_trashTimer(this, &SubResDiskCache::trashTimerFired)
{
    createDirectory(subResourceDirectory());
    createDirectory(subResourceMetaDataDirectory());
}

SubResDiskCache::~SubResDiskCache()
{
    // Must run before the sites are cleared: with m_sites empty, saveAll returns without writing.
    saveAll();
    m_sites.clear();
    m_saveTimer.stop();
    m_folderRemovalTimer.stop();
    m_trashTimer.stop();
}

QString SubResDiskCache::bodyPath(const QString& url)
{
    return siteFolder(siteLabelOfUrl(url)) + cacheFileName(url);
}

uint32_t SubResDiskCache::totalBytes() const
{
    uint32_t total = 0;
    for (const auto& [label, site] : m_sites)
        total += site->bytes;
    return total;
}

void SubResDiskCache::load()
{
    loadIndex(QLatin1String(kIndexName));
}

// Looks only at memory and reads no metadata file, so a site known just from the index comes back
// without entries. findSite is the variant that reads them.
SubResSite* SubResDiskCache::siteOf(const QString& url) const
{
    if (url.isEmpty())
        return nullptr;
    auto it = m_sites.find(siteLabelOfUrl(url));
    return it == m_sites.end() ? nullptr : it->second.get();
}

SubResSite* SubResDiskCache::findSite(const QString& url)
{
    SubResSite* site = siteOf(url);
    if (!site)
        return nullptr;
    // A site emptied during this run keeps loaded set and is not read again. When the read finds
    // nothing usable, the site is destroyed here, so pointers to it must not be kept across this
    // call.
    if (site->entries.empty() && !site->loaded) {
        if (!loadSite(*site)) {
            eraseSite(site->site);
            scheduleIndexSave();
            return nullptr;
        }
        // The index still holds the remembered size, so it is rewritten with the counted one.
        if (site->dirty) {
            m_indexDirty = true;
            scheduleIndexSave();
        }
        if (!m_trash.empty())
            scheduleTrash();
    }
    return site;
}

// The pointer goes into the site's map. It stays valid while other entries are added, but not once
// this entry or its site is removed.
const SubResEntry* SubResDiskCache::findEntry(const QString& url)
{
    SubResSite* site = findSite(url);
    if (!site)
        return nullptr;
    auto it = site->entries.find(url);
    return it == site->entries.end() ? nullptr : &it->second;
}

bool SubResDiskCache::contains(const QString& url)
{
    return !url.isEmpty() && findEntry(url);
}

bool SubResDiskCache::isFresh(const QString& url, bool keepStale)
{
    const SubResEntry* entry = findEntry(url);
    if (!entry)
        return false;
    // A no-cache entry is never fresh, whatever its expiry says.
    if (entry->noCache == 0 && entry->expiry > platform::Clock::now())
        return true;
    if (keepStale)
        return false;
    // findEntry has just succeeded, so the site is in memory and siteOf cannot answer null.
    SubResSite* site = siteOf(url);
    m_writer->removeFile(bodyPath(url));
    removeEntry(*site, url);
    scheduleIndexSave();
    return false;
}

QString SubResDiskCache::encodingFor(const QString& url)
{
    const SubResEntry* entry = findEntry(url);
    return entry ? entry->encoding : QString();
}

QString SubResDiskCache::mimeTypeFor(const QString& url)
{
    const SubResEntry* entry = findEntry(url);
    if (!entry)
        return QString();
    switch (CachedResourceType(entry->type)) {
    case CachedResourceType::StyleSheet:
        return QStringLiteral("text/css");
    case CachedResourceType::Script:
        return QStringLiteral("application/javascript");
    case CachedResourceType::XslStyleSheet:
        return QStringLiteral("text/xsl");
    default:
        break;
    }
    // Images and fonts keep no type of their own: their first bytes tell.
    const QByteArray body = m_writer->readAll(bodyPath(url)).left(512);
    // The generic binary type is what Qt answers when it recognises nothing, so it is passed on as
    // "unknown".
    const QString sniffed = QMimeDatabase().mimeTypeForData(body).name();
    return sniffed == QLatin1String("application/octet-stream") ? QString() : sniffed;
}

QByteArray SubResDiskCache::loadBody(const QString& url)
{
    if (!contains(url))
        return QByteArray();
    QByteArray body = m_writer->readAll(bodyPath(url));
    // Null is reserved for "not cached", so an unreadable body becomes an empty array that is not
    // null.
    if (body.isNull())
        body = QByteArray("");
    return body;
}

// Removes an entry with the same address first; otherwise emplace would keep the old one while
// count and bytes grew again. An address of 30 characters with encoding "utf-8" and a 1000-byte
// body adds 30 + 5 + 33 + 1000 = 1068 bytes.
void SubResDiskCache::addToSite(SubResSite& site, const SubResEntry& entry)
{
    removeEntry(site, entry.url);
    site.entries.emplace(entry.url, entry);
    site.count += 1;
    site.bytes += entry.accountedBytes();
    site.dirty = true;
}

// Changes only the memory side; callers deal with the body file and start the save timer. The
// bytes are subtracted before the erase because they are computed from the entry itself.
void SubResDiskCache::removeEntry(SubResSite& site, const QString& url)
{
    auto it = site.entries.find(url);
    if (it == site.entries.end())
        return;
    site.count -= 1;
    site.bytes -= it->second.accountedBytes();
    site.entries.erase(it);
    site.dirty = true;
}

// Deletes the bodies named by the entries, so the site's metadata must have been read before.
// Queued writes are dropped first, or a late one could bring a deleted file back. The emptied site
// stays in m_sites until the caller erases it.
void SubResDiskCache::wipeSite(SubResSite& site)
{
    for (const auto& [url, entry] : site.entries) {
        const QString path = bodyPath(url);
        m_writer->dropWrites(path);
        m_writer->removeFile(path);
    }
    m_writer->removeFile(siteMetaPath(site.site));
    site.entries.clear();
    site.bytes = 0;
    site.count = 0;
}

// Destroys the site object, so references to it end here. Starting the save timer is left to the
// caller.
void SubResDiskCache::eraseSite(const QString& label)
{
    m_sites.erase(label);
    m_indexDirty = true;
}

int SubResDiskCache::store(const CachedResourceLoad& resource)
{
    const QString& url = resource.url;
    if (url.isEmpty() || isLocalSchemeForCache(url))
        return NotStored;
    // A stale entry counts as cached too; a caller that wants it replaced first lets isFresh
    // remove it.
    if (contains(url))
        return AlreadyCached;
    if (resource.data.isEmpty())
        return NotStored;
    const uint32_t size = uint32_t(resource.data.size());
    // This also keeps the subtraction for pruneTo below from going negative. With the initial
    // capacity of 0, nothing can be stored.
    if (size > m_capacity)
        return NotStored;
    // The sum is taken in 64 bits so that it cannot wrap. With capacity 1000, 900 in use and 200
    // to store, prune() does nothing because 900 is below 1000, and pruneTo(800) then removes
    // sites until less than 800 is left.
    if (uint64_t(totalBytes()) + size >= m_capacity) {
        prune();
        // Room for this one, even when the usual prune left too little.
        if (uint64_t(totalBytes()) + size >= m_capacity)
            pruneTo(uint64_t(m_capacity) - size);
        if (uint64_t(totalBytes()) + size >= m_capacity)
            return NotStored;
    }
    if (m_restricted && size >= DiskCacheRW::kChunkSize)
        return NotStored;
    const QString label = siteLabelOfUrl(url);
    if (label.isEmpty() || !isSafeSiteFolderName(label))
        return NotStored;

    // Looked up only after pruning, which may have destroyed the very site that contains() found
    // above.
    SubResSite* site = findSite(url);
    if (!site) {
        auto created = std::make_unique<SubResSite>();
        created->site = label;
        // There is no metadata file to read yet. Left unset, the next findSite would try to read
        // one, find nothing and erase the site.
        created->loaded = true;
        site = created.get();
        m_sites[label] = std::move(created);
        m_indexDirty = true;
    }

    SubResEntry entry;
    entry.url = url;
    entry.type = uint32_t(resource.type);
    entry.size = size;
    entry.encoding = resource.encoding;
    // Stays in force without a response and for addresses that do not start with "http".
    entry.expiry = neverExpires();
    if (resource.response) {
        const CacheHeaders headers = CacheHeaders::fromResponse(*resource.response);
        entry.noCache = headers.noCache ? 1 : 0;
        if (url.startsWith(QLatin1String("http"), Qt::CaseInsensitive))
            entry.expiry = expiryTime(headers, platform::Clock::now());
    }
    // Addresses whose hashes meet share a file name in the site's folder; the
    // file holds one body, so the older address lets go of it first, and the
    // site's metadata says so at once.
    const bool tookOver = dropHolderOfName(*site, url);
    // The entry goes in before the write is queued, because fileWriteFailed can only take out an
    // entry that is already there.
    addToSite(*site, entry);
    scheduleIndexSave();

    createDirectory(siteFolder(label));
    if (!m_writer->queueWrite(url, bodyPath(url), resource.data, this, false)) {
        removeEntry(*site, url);
        return NotStored;
    }
    // Waiting for the timer would leave metadata on disk that ties the older address to a file
    // holding another address's body.
    if (tookOver) {
        m_indexDirty = true;
        writeSiteFile(*site);
        writeIndexFile();
    }
    return Queued;
}

// Names are compared by recomputing them for each entry. One match is enough, since loadSite and
// store leave at most one address per file name in a site.
bool SubResDiskCache::dropHolderOfName(SubResSite& site, const QString& url)
{
    const QString name = cacheFileName(url);
    for (const auto& [held, entry] : site.entries) {
        if (held != url && cacheFileName(held) == name) {
            // Copied because held is a key inside the node that removeEntry erases; returning
            // right after also avoids stepping from that erased node.
            const QString holder = held;
            m_writer->dropWrites(bodyPath(holder));
            m_writer->removeFile(bodyPath(holder));
            removeEntry(site, holder);
            return true;
        }
    }
    return false;
}

// Rebuilds entries, count and bytes from the metadata file. On false nothing usable was found and
// the metadata file is removed; the caller must then erase the site.
bool SubResDiskCache::loadSite(SubResSite& site)
{
    const uint32_t remembered = site.bytes;
    site.bytes = 0;
    site.count = 0;
    site.dirty = false;
    bool emptied = false;
    QHash<QString, QString> names; // body file name -> address
    const RecordFileRead result = readRecordFile(*m_writer, siteMetaPath(site.site), kMinimumRecord,
        [&](const char* bytes, uint32_t length) {
            if (!emptied) {
                site.entries.clear();
                emptied = true;
            }
            CacheRecordReader record(bytes, length);
            SubResEntry entry;
            // The fields must be read in the order writeSiteFile puts them, and bytes left over
            // make the record invalid.
            if (!(record.getString(entry.url) && record.getU32(entry.size) && record.getString(entry.encoding)
                    && record.getF64(entry.expiry) && record.getByte(entry.noCache) && record.getU32(entry.type)
                    && record.atEnd()))
                return false;
            // A record naming another site's address would put a body
            // outside this site's folder.
            if (siteLabelOfUrl(entry.url) != site.site)
                return false;
            // Two addresses naming one body file: which body it holds is
            // unknown, so neither keeps it.
            const QString name = cacheFileName(entry.url);
            // The earlier holder stays in names after its entry is removed, so a third address
            // with the same file name is turned away as well. Both addresses give the same path,
            // so one removal covers both.
            const auto holder = names.constFind(name);
            if (holder != names.constEnd() && holder.value() != entry.url) {
                removeEntry(site, holder.value());
                m_writer->removeFile(bodyPath(entry.url));
                site.dirty = true;
                return true;
            }
            // No-cache entries therefore last only until their site is next read from disk.
            if (entry.noCache == 0 && entry.expiry > platform::Clock::now()) {
                names.insert(name, entry.url);
                addToSite(site, entry);
            } else {
                m_writer->removeFile(bodyPath(entry.url));
                site.dirty = true;
            }
            return true;
        });
    // Makes the next save replace the damaged file with the records that could be used.
    if (result == RecordFileRead::Damaged)
        site.dirty = true;
    site.loaded = true;
    if (!site.entries.empty()) {
        if (site.bytes != remembered)
            site.dirty = true;
        if (site.count > kOrphanSlack)
            removeOrphanFiles(site);
        return true;
    }
    site.dirty = true;
    m_writer->removeFile(siteMetaPath(site.site));
    return false;
}

// Replaces all sites in memory with those the index lists. A line such as "shop|52340|12" gives
// site shop with 52340 bytes in 12 entries; a line with fewer than three parts ends the reading.
void SubResDiskCache::loadIndex(const QString& name)
{
    m_sites.clear();
    TextFileReader reader(subResourceMetaDataDirectory() + name);
    int lines = 0;
    if (reader.open()) {
        char buffer[kIndexLineBuffer];
        for (;;) {
            bool truncated = false;
            int n = reader.readLine(buffer, kIndexLineBuffer, truncated);
            if (n < 0)
                break;
            // A line too long for the buffer is cut; its rest is skipped.
            bool rest = truncated;
            while (rest) {
                char skip[kIndexLineBuffer];
                if (reader.readLine(skip, kIndexLineBuffer, rest) < 0)
                    break;
            }
            ++lines;
            QByteArray line(buffer, n);
            if (line.endsWith('\n'))
                line.chop(1);
            const QStringList parts = QString::fromLatin1(line).split(QLatin1Char('|'), Qt::SkipEmptyParts);
            if (parts.size() < 3)
                break;
            if (!isSafeSiteFolderName(parts[0]))
                continue;
            // loaded stays false and entries empty, which is what makes findSite read the metadata
            // on first use.
            auto site = std::make_unique<SubResSite>();
            site->site = parts[0];
            site->bytes = parts[1].toUInt();
            site->count = parts[2].toUInt();
            m_sites[site->site] = std::move(site);
        }
        reader.close();
    }
    m_indexDirty = false;
    // An index that is missing or very short proves little: without this test, a lost index would
    // make all site folders look like orphans.
    if (lines > kOrphanSlack)
        removeOrphanSites();
}

void SubResDiskCache::removeOrphanSites()
{
    QStringList folders;
    listSubdirectories(subResourceDirectory(), folders);
    // With 10 known sites, 15 folders are left alone and 16 start the cleanup.
    if (int(m_sites.size()) + kOrphanSlack >= folders.size())
        return;
    for (const auto& [label, site] : m_sites)
        folders.removeAll(label);
    for (const QString& folder : folders) {
        // Renaming frees the site's folder name at once, so a resource stored before the trash
        // timer gets there lands in a new folder and is not deleted with the old one.
        const QString moved = moveAside(subResourceDirectory() + folder + QLatin1Char('/'));
        if (!moved.isEmpty())
            m_trash.insert(moved);
    }
    scheduleTrash();
}

// Only collects paths into m_trash; findSite starts the timer that deletes them. Folders get a
// trailing slash, by which trashTimerFired tells them from files.
void SubResDiskCache::removeOrphanFiles(const SubResSite& site)
{
    QStringList folders, files;
    const QString folder = siteFolder(site.site);
    listDirectoryEntries(folder, folders, files);
    QStringList paths;
    for (const QString& name : folders)
        paths.append(folder + name + QLatin1Char('/'));
    for (const QString& name : files)
        paths.append(folder + name);
    if (int(site.count) + kOrphanSlack >= paths.size())
        return;
    for (const auto& [url, entry] : site.entries)
        paths.removeAll(bodyPath(url));
    for (const QString& path : paths)
        m_trash.insert(path);
}

// Deletes one path per firing and then rearms itself, so a long list does not hold the engine
// thread in one stretch.
void SubResDiskCache::trashTimerFired(Timer<SubResDiskCache>*)
{
    if (m_trash.empty())
        return;
    const QString path = *m_trash.begin();
    m_trash.erase(m_trash.begin());
    if (path.endsWith(QLatin1Char('/')))
        removeDirectory(path, true);
    else
        m_writer->removeFile(path);
    if (!m_trash.empty())
        m_trashTimer.startOneShot(0);
}

// A running timer is not restarted, so a steady stream of changes cannot keep putting the save
// off.
void SubResDiskCache::scheduleIndexSave()
{
    if (!m_saveTimer.isActive())
        m_saveTimer.startOneShot(kSaveDelay);
}

void SubResDiskCache::scheduleTrash()
{
    if (!m_trashTimer.isActive())
        m_trashTimer.startOneShot(0);
}

void SubResDiskCache::saveTimerFired(Timer<SubResDiskCache>*)
{
    // Called directly because saveAll returns early when no site is left, and that is the case in
    // which the old index file has to be removed.
    writeIndexFile();
    saveAll();
}

void SubResDiskCache::writeSiteFile(SubResSite& site)
{
    if (!site.dirty)
        return;
    const QString path = siteMetaPath(site.site);
    if (site.entries.empty()) {
        m_writer->removeFile(path);
        site.dirty = false;
        return;
    }
    std::vector<QByteArray> records;
    records.reserve(site.entries.size());
    for (const auto& [url, entry] : site.entries) {
        CacheRecordWriter record;
        record.putString(entry.url);
        record.putU32(entry.size);
        record.putString(entry.encoding);
        record.putF64(entry.expiry);
        record.putByte(entry.noCache);
        record.putU32(entry.type);
        records.push_back(record.finish());
    }
    // The flag is cleared only on success, so a failed write is tried again at the next save.
    if (writeRecordFile(*m_writer, path, records))
        site.dirty = false;
}

void SubResDiskCache::writeIndexFile()
{
    if (!m_indexDirty)
        return;
    const QString path = subResourceMetaDataDirectory() + QLatin1String(kIndexName);
    if (m_sites.empty()) {
        // No site left: an old index would only bring back empty sites.
        m_writer->removeFile(path);
        m_indexDirty = false;
        return;
    }
    TextFileWriter writer(path);
    if (!writer.open(0, 0, true))
        return;
    for (const auto& [label, site] : m_sites) {
        const QByteArray line = label.toLatin1() + '|' + QByteArray::number(int32_t(site->bytes)) + '|'
            + QByteArray::number(int32_t(site->count));
        writer.writeLine(line.constData(), line.size());
    }
    // As with the site files, the index stays dirty until it has been written and closed
    // successfully.
    if (writer.close())
        m_indexDirty = false;
}

void SubResDiskCache::saveAll()
{
    if (m_sites.empty())
        return;
    for (auto& [label, site] : m_sites)
        writeSiteFile(*site);
    writeIndexFile();
}

// Takes effect at once; a capacity of 0 removes all sites.
void SubResDiskCache::setCapacity(uint32_t bytes)
{
    m_capacity = bytes;
    prune();
}

void SubResDiskCache::prune()
{
    if (totalBytes() < m_capacity)
        return;
    // Going down to 85 percent leaves some room, so the next few stores need not prune again: a
    // capacity of 1000000 is pruned to below about 850000.
    pruneTo(uint64_t(float(m_capacity) * 0.85f));
}

// Removes whole sites, in label order within a pass, until the total is below target. Wiped sites
// count as 0 bytes at once but leave the map only at the end.
void SubResDiskCache::pruneTo(uint64_t target)
{
    std::set<QString> marked;
    // First the sites not touched this run, then any.
    for (int pass = 0; pass < 2 && totalBytes() >= target; ++pass) {
        // The labels are copied because eraseSite changes the map while the sites are being worked
        // through.
        std::vector<QString> labels;
        for (const auto& [label, site] : m_sites) {
            if (marked.count(label))
                continue;
            if (pass == 1 || (!site->loaded && site->entries.empty()))
                labels.push_back(label);
        }
        for (const QString& label : labels) {
            if (totalBytes() < target)
                break;
            SubResSite& site = *m_sites.at(label);
            // An unread site must be read first, since wipeSite finds the bodies through the
            // entries. The second pass needs no read: it runs only after the first has been
            // through all unread sites.
            if (pass == 0 && !loadSite(site)) {
                eraseSite(label);
                continue;
            }
            wipeSite(site);
            marked.insert(label);
        }
    }
    for (const QString& label : marked)
        eraseSite(label);
    scheduleIndexSave();
}

// Uses siteOf because the entry, if it still exists, was added in memory by store. Pruning or
// clearing may have removed it meanwhile, and then nothing is left to undo.
void SubResDiskCache::fileWriteFailed(const QString& url)
{
    SubResSite* site = siteOf(url);
    if (!site || !site->entries.count(url))
        return;
    removeEntry(*site, url);
    scheduleIndexSave();
}

void SubResDiskCache::clear()
{
    m_sites.clear();
    // Queued bodies must go before the folders move, or they would be written into the new, empty
    // cache.
    m_writer->dropWritesUnder(subResourceDirectory());
    m_bodyTrashPath = moveAside(subResourceDirectory());
    m_metaTrashPath = moveAside(subResourceMetaDataDirectory());
    createDirectory(subResourceDirectory());
    createDirectory(subResourceMetaDataDirectory());
    // A folder that could not be moved aside is emptied in place.
    if (m_bodyTrashPath.isEmpty())
        removeDirectoryContents(subResourceDirectory());
    if (m_metaTrashPath.isEmpty())
        removeDirectoryContents(subResourceMetaDataDirectory());
    // The renamed folders can be large, so their deletion is left to the timer and the cache is
    // usable again at once.
    m_folderRemovalTimer.startOneShot(0);
}

void SubResDiskCache::removeRenamedFolders(Timer<SubResDiskCache>*)
{
    if (!m_bodyTrashPath.isEmpty())
        removeDirectory(m_bodyTrashPath, true);
    if (!m_metaTrashPath.isEmpty())
        removeDirectory(m_metaTrashPath, true);
    m_bodyTrashPath.clear();
    m_metaTrashPath.clear();
}
