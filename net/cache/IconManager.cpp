/*
 * Keeps one icon per page host: the bytes go into a file named from the icon address, and a table
 * maps hosts to addresses. setIcon writes the file and then the entry, a one-shot timer gathers
 * changes before save writes the table, and load reads it back at construction. m_totalBytes and
 * m_count run beside the table, an entry adding its size plus kEntryOverhead to the one and 1 to
 * the other. The mutex is not recursive, so a method that takes it must not be called with it
 * held.
 */
#include "net/cache/IconManager.h"

#include "foundation/files/AppFolders.h"
#include "foundation/files/UniformDataHandler.h"
#include "foundation/files/VqFileUtil.h"
#include "foundation/files/WholeFileWriter.h"
#include "foundation/records/Pickle.h"
#include "net/cache/CacheFileName.h"
#include "net/cache/SiteLabel.h"

#include <QHash>
#include <QSet>
#include <QUrl>
#include <atomic>
#include <cstring>
#include <vector>

namespace {
std::atomic<IconManager*> g_instance { nullptr };
constexpr int kReadChunk = 3072;

QString hostOf(const QString& url)
{
    return QUrl(url).host();
}

bool isFileUrl(const QString& url)
{
    return url.startsWith(QLatin1String("file://"), Qt::CaseInsensitive);
}
} // namespace

IconManager& IconManager::instance()
{
    // Both threads may ask first; only one creates it.
    static std::mutex creation;
    std::lock_guard<std::mutex> lock(creation);
    IconManager* manager = g_instance.load();
    if (!manager) {
        manager = new IconManager;
        g_instance.store(manager);
    }
    return *manager;
}

IconManager* IconManager::existingInstance()
{
    return g_instance.load();
}

void IconManager::destroyInstance()
{
    // The pointer is cleared before the object dies, so existingInstance answers null while the
    // destructor saves; deleting null does nothing.
    delete g_instance.exchange(nullptr);
}

IconManager::IconManager()
    : m_saveTimer(this, &IconManager::saveTimerFired)
{
    createDirectory(faviconDirectory());
    load();
}

IconManager::~IconManager()
{
    if (m_dirty)
        save();
    m_saveTimer.stop();
}

QString IconManager::iconPath(const QString& iconUrl)
{
    return faviconDirectory() + cacheFileName(iconUrl);
}

// Returns a copy, so the caller may use the entry after the mutex is released, whatever happens to
// the table.
std::optional<IconEntry> IconManager::entryForHost(const QString& host) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_entries.find(host);
    if (it == m_entries.end())
        return std::nullopt;
    return it->second;
}

bool IconManager::isIconCurrent(const QString& pageUrl, const QString& iconUrl) const
{
    const std::optional<IconEntry> entry = entryForHost(hostOf(pageUrl));
    // A failed load counts as current, so the host is not tried again while that entry lasts; save
    // leaves such entries out, so a later run may try.
    return entry && (entry->iconUrl == iconUrl || !entry->valid);
}

bool IconManager::setIcon(const QString& pageUrl, const QString& iconUrl, const QByteArray& data, bool valid)
{
    if (valid && (data.isEmpty() || iconUrl.isEmpty() || pageUrl.isEmpty() || isFileUrl(pageUrl) || isFileUrl(iconUrl)))
        return false;
    // Icon addresses whose hashes meet share a file: the hosts of the older
    // address let go of it first, and the table says so at once.
    const bool tookOver = valid && dropHoldersOfName(iconUrl);
    // For a loaded icon the entry follows only a successful write, so the table does not name a
    // file that was never made.
    const bool written = valid && writeIconFile(iconUrl, data);
    if (written || !valid)
        updateEntry(pageUrl, iconUrl, valid ? uint32_t(data.size()) : 0, valid);
    // Until this save the table on disk may give the old address for a file that now holds the new
    // icon.
    if (tookOver)
        save();
    return written;
}

bool IconManager::dropHoldersOfName(const QString& iconUrl)
{
    const QString name = cacheFileName(iconUrl);
    bool dropped = false;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        const IconEntry& entry = it->second;
        if (!entry.iconUrl.isEmpty() && entry.iconUrl != iconUrl && cacheFileName(entry.iconUrl) == name) {
            m_totalBytes -= entry.size + kEntryOverhead;
            m_count -= 1;
            it = m_entries.erase(it);
            dropped = true;
        } else {
            ++it;
        }
    }
    if (dropped)
        m_dirty = true;
    return dropped;
}

bool IconManager::writeIconFile(const QString& iconUrl, const QByteArray& data)
{
    if (data.isEmpty() || iconUrl.isEmpty())
        return false;
    // Eviction comes before the write, as afterwards it could delete the file just written.
    if (m_totalBytes >= kCapacity || m_count >= kMaxIcons)
        evict();
    return writeWholeFile(iconPath(iconUrl), data);
}

void IconManager::releaseIconFileLocked(const QString& iconUrl, const QString& exceptHost)
{
    if (iconUrl.isEmpty())
        return;
    // Hosts that name one icon share its file.
    for (const auto& [host, entry] : m_entries) {
        // The excepted host's own entry is still in the table while this runs and must not keep
        // the file alive. With hosts a and b on one icon, releasing a's leaves the file; releasing
        // b's after a's entry has gone removes it.
        if (host != exceptHost && entry.iconUrl == iconUrl)
            return;
    }
    const QString path = iconPath(iconUrl);
    if (fileExists(path))
        removeFile(path);
}

void IconManager::updateEntry(const QString& pageUrl, const QString& iconUrl, uint32_t size, bool valid)
{
    if (valid && (pageUrl.isEmpty() || iconUrl.isEmpty()))
        return;
    const QString host = hostOf(pageUrl);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_entries.find(host);
        if (it != m_entries.end()) {
            // A failed load never replaces what the host already has.
            if (!valid)
                return;
            IconEntry& entry = it->second;
            // With the same address the file already holds the new bytes, so releasing it would
            // delete the fresh icon.
            if (entry.iconUrl != iconUrl)
                releaseIconFileLocked(entry.iconUrl, host);
            // Replacing takes the old share out here and lets the common tail add the new one: an
            // entry going from 1000 to 400 bytes changes the total by -1100 + 500 and leaves the
            // count as it was.
            m_totalBytes -= entry.size + kEntryOverhead;
            m_count -= 1;
            entry.iconUrl = iconUrl;
            entry.size = size;
            entry.valid = true;
        } else if (valid) {
            m_entries.emplace(host, IconEntry { iconUrl, size, true });
        } else {
            // A failed load is remembered without address or bytes, yet it still costs
            // kEntryOverhead and one place of kMaxIcons.
            m_entries.emplace(host, IconEntry { QString(), 0, false });
            size = 0;
        }
    }
    m_totalBytes += size + kEntryOverhead;
    m_count += 1;
    m_dirty = true;
    scheduleSave();
}

// Removes entries in the order of their host names, not by age, until the total is under 95% of
// kCapacity (about 4980736 bytes) and the count is under kMaxIcons. At 300 small icons one removal
// is enough, leaving 299.
void IconManager::evict()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        while (!m_entries.empty()) {
            if (m_totalBytes < float(kCapacity) * 0.95f && m_count < kMaxIcons)
                break;
            auto first = m_entries.begin();
            const QString host = first->first;
            const IconEntry entry = first->second;
            releaseIconFileLocked(entry.iconUrl, host);
            m_totalBytes -= entry.size + kEntryOverhead;
            m_count -= 1;
            m_entries.erase(first);
            m_dirty = true;
        }
    }
    scheduleSave();
}

std::optional<IconEntry> IconManager::siblingIcon(const QString& host) const
{
    const QString label = siteLabelOfHost(host);
    if (label.isEmpty())
        return std::nullopt;
    const QString pattern = QLatin1Char('.') + label + QLatin1Char('.');
    std::lock_guard<std::mutex> lock(m_mutex);
    const IconEntry* www = nullptr;
    const IconEntry* wap = nullptr;
    for (const auto& [candidate, entry] : m_entries) {
        if (!candidate.contains(pattern, Qt::CaseInsensitive))
            continue;
        if (candidate.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
            www = &entry;
        else if (candidate.startsWith(QLatin1String("wap."), Qt::CaseInsensitive))
            wap = &entry;
    }
    // A www host wins over a wap host; among several of one kind the last in host order is used.
    // The entry is copied out while the mutex still protects the pointer, and it may be a failed
    // load, which iconForUrl checks.
    if (www)
        return *www;
    if (wap)
        return *wap;
    return std::nullopt;
}

QString IconManager::iconForUrl(const QString& url) const
{
    if (url.isEmpty())
        return QString();
    QUrl parsed(url);
    // Without a scheme QUrl would take "example.com/a" as a path and find no host.
    if (parsed.scheme().isEmpty())
        parsed = QUrl(QStringLiteral("http://") + url);
    const QString host = parsed.host();
    if (host.isEmpty())
        return QString();
    std::optional<IconEntry> entry = entryForHost(host);
    if (!entry || !entry->valid)
        entry = siblingIcon(host);
    // A failed load has no file to offer.
    if (!entry || !entry->valid || entry->iconUrl.isEmpty())
        return QString();
    return iconPath(entry->iconUrl);
}

void IconManager::clear(bool deleteFiles)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.clear();
    }
    if (deleteFiles)
        removeDirectoryContents(faviconDirectory());
    m_totalBytes = 0;
    m_count = 0;
}

void IconManager::scheduleSave()
{
    // A running timer is left alone, so steady changes cannot keep pushing the save back.
    if (m_dirty && !m_saveTimer.isActive())
        m_saveTimer.startOneShot(kSaveDelay);
}

void IconManager::saveTimerFired(Timer<IconManager>*)
{
    if (m_dirty)
        save();
}

bool IconManager::save()
{
    const QString path = faviconDirectory() + QLatin1String(kIndexName);
    if (m_count == 0) {
        // Nothing left to name: an old table would bring back lost icons.
        if (fileExists(path))
            removeFile(path);
        return true;
    }
    QByteArray bytes;
    Pickle record;
    // The first record holds only the tag by which load recognises the table; then comes one
    // record per valid entry with host, icon address and size, the order in which load reads them.
    const uint32_t tag = kFileTag;
    record.writeBytes(&tag, 4);
    bytes.append(record.data(), record.size());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& [host, entry] : m_entries) {
            if (!entry.valid)
                continue;
            record.clearPayload();
            record.writeString(host);
            record.writeString(entry.iconUrl);
            record.writeBytes(&entry.size, 4);
            bytes.append(record.data(), record.size());
        }
    }
    return writeWholeFile(path, bytes);
}

void IconManager::load()
{
    UniformDataHandler file;
    if (!file.open(faviconDirectory() + QLatin1String(kIndexName), IFile::Read))
        return;
    QByteArray bytes;
    std::vector<char> chunk(kReadChunk);
    for (;;) {
        const int64_t n = file.read(chunk.data(), kReadChunk);
        if (n <= 0)
            break;
        bytes.append(chunk.data(), int(n));
    }
    file.close();
    if (bytes.isEmpty())
        return;

    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.clear();
    }
    m_totalBytes = 0;
    m_count = 0;

    const char* cursor = bytes.constData();
    const char* end = cursor + bytes.size();
    Pickle record;
    const char* next = Pickle::findNext(Pickle::kHeaderSize, cursor, end);
    uint32_t tag = 0;
    const char* field = nullptr;
    // Without the right tag the file is not taken for a table, and the whole folder is emptied,
    // because nothing then says which host an icon belongs to.
    if (!next || !record.adoptBuffer(cursor, int(next - cursor)) || !record.read32(field, &tag) || tag != kFileTag) {
        clear(true);
        return;
    }
    cursor = next;
    while (cursor < end) {
        next = Pickle::findNext(Pickle::kHeaderSize, cursor, end);
        // A cut or over-long record ends the table; what came before stays.
        if (!next || next - cursor > kReadChunk)
            break;
        QString host, iconUrl;
        uint32_t size = 0;
        field = nullptr;
        if (!record.adoptBuffer(cursor, int(next - cursor)) || !record.readString(field, host)
            || !record.readString(field, iconUrl) || !record.read32(field, &size)) {
            clear(true);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto [it, inserted] = m_entries.insert_or_assign(host, IconEntry { iconUrl, size, true });
            (void)it;
            if (!inserted) {
                // The cursor has to move on here as well, or the loop would read this record
                // again.
                cursor = next;
                continue;
            }
        }
        m_totalBytes += size + kEntryOverhead;
        m_count += 1;
        cursor = next;
    }
    // Runs first because it may set m_dirty, without which scheduleSave starts no timer.
    dropSharedNames();
    scheduleSave();
}

void IconManager::dropSharedNames()
{
    // Two icon addresses naming one file: which icon it holds is unknown,
    // so neither keeps it.
    std::lock_guard<std::mutex> lock(m_mutex);
    QHash<QString, QString> names; // file name -> icon address
    QSet<QString> shared;
    // Several hosts with the same address are no conflict; a name is shared only when a second,
    // different address leads to it.
    for (const auto& [host, entry] : m_entries) {
        const QString name = cacheFileName(entry.iconUrl);
        const auto held = names.constFind(name);
        if (held == names.constEnd())
            names.insert(name, entry.iconUrl);
        else if (held.value() != entry.iconUrl)
            shared.insert(name);
    }
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (shared.contains(cacheFileName(it->second.iconUrl))) {
            m_totalBytes -= it->second.size + kEntryOverhead;
            m_count -= 1;
            it = m_entries.erase(it);
            m_dirty = true;
        } else {
            ++it;
        }
    }
}
