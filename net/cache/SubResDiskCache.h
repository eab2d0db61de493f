#pragma once
#include "foundation/thread/Timer.h"
#include "net/cache/CachedLoads.h"
#include "net/cache/IFileObserver.h"
#include "net/cache/SubResSite.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <set>

class DiskCacheRW;

// Sub-resources (images, style sheets, scripts) on disk, grouped by site: one
// folder and one metadata file per site, and the text index "index.idx" of
// the sites with their sizes. A site's metadata is read on its first use;
// pruning deletes whole sites. Engine thread only.
class SubResDiskCache : public IFileObserver {
public:
    enum StoreResult { NotStored = 1, Queued = 2, AlreadyCached = 3 };
    static constexpr double kSaveDelay = 30;
    static constexpr const char* kIndexName = "index.idx";

    explicit SubResDiskCache(DiskCacheRW* writer);
    ~SubResDiskCache() override;

    void load();
    int store(const CachedResourceLoad& resource);
    const SubResEntry* findEntry(const QString& url);
    bool contains(const QString& url);
    // A stale entry found here is removed with its body unless keepStale.
    bool isFresh(const QString& url, bool keepStale = false);
    QString encodingFor(const QString& url);
    // From the entry's resource type; images and fonts by their bytes.
    QString mimeTypeFor(const QString& url);
    // Null when not cached; empty when the body file is gone.
    QByteArray loadBody(const QString& url);
    void setCapacity(uint32_t bytes);
    void prune();
    void clear();
    void saveAll();
    void loadIndex(const QString& name);
    void setRestricted(bool restricted) { m_restricted = restricted; }

    void fileWriteFailed(const QString& url) override;

    void saveTimerFired(Timer<SubResDiskCache>*);
    void removeRenamedFolders(Timer<SubResDiskCache>*);
    void trashTimerFired(Timer<SubResDiskCache>*);

    uint32_t capacity() const { return m_capacity; }
    uint32_t totalBytes() const;
    bool indexDirty() const { return m_indexDirty; }
    const std::map<QString, std::unique_ptr<SubResSite>>& sites() const { return m_sites; }
    const std::set<QString>& trashSet() const { return m_trash; }
    bool saveScheduled() const { return m_saveTimer.isActive(); }
    // The body file of an address: "SubRes/" + site label + "/" + name.
    static QString bodyPath(const QString& url);

private:
    SubResSite* siteOf(const QString& url) const;
    // The site, its metadata read when it was never looked at; null when it
    // holds nothing (and is then forgotten).
    SubResSite* findSite(const QString& url);
    bool loadSite(SubResSite& site);
    void addToSite(SubResSite& site, const SubResEntry& entry);
    void removeEntry(SubResSite& site, const QString& url);
    // Drops the entry and body of another address whose file name is the address's.
    bool dropHolderOfName(SubResSite& site, const QString& url);
    void wipeSite(SubResSite& site);
    void eraseSite(const QString& label);
    void removeOrphanSites();
    void removeOrphanFiles(const SubResSite& site);
    void writeSiteFile(SubResSite& site);
    void writeIndexFile();
    void pruneTo(uint64_t target);
    void scheduleIndexSave();
    void scheduleTrash();

    DiskCacheRW* m_writer;
    uint32_t m_capacity = 0;
    bool m_indexDirty = false;
    bool m_restricted = false;
    QString m_metaTrashPath;
    QString m_bodyTrashPath;
    std::map<QString, std::unique_ptr<SubResSite>> m_sites;
    std::set<QString> m_trash;
    Timer<SubResDiskCache> m_saveTimer;
    Timer<SubResDiskCache> m_folderRemovalTimer;
    Timer<SubResDiskCache> m_trashTimer;
};
