#pragma once
#include "foundation/files/UniformDataHandler.h"
#include "net/transaction/ResourceRequest.h"
#include "net/transaction/ResourceResponse.h"
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// One copy of a plug-in stream's data.
struct PluginDataCacheEntry {
    enum State { Finishing = 0, Failed = 1, Removed = 2, Created = 3, Served = 4, Complete = 5, Writing = 6 };

    int state = Created;
    int64_t accounted = 0; // counted in the cache's total
    int64_t written = 0;
    QString url;           // the entry key
    QString responseUrl;
    QString path;
    double expire = 0;     // seconds since 1970 UTC
    double interval = 0;   // lifetime, renewed at each use
    std::unique_ptr<UniformDataHandler> file;
    uint8_t main = 1;
    bool writing = false;
    QString name;          // decimal file number
    int useSequence = 0;
};

// Copies of what plug-in streams download, served from local files to the
// next request for the same address (query and fragment ignored): at most
// 20 MiB, entries living up to 7 days after their last use, an index
// "cached.ini" in the flash folder between runs. Engine thread only.
class PluginDataCache {
public:
    static constexpr int64_t kCapacity = 20971520;
    static constexpr int64_t kLowDiskSpace = 31457280;

    static PluginDataCache& instance();
    static bool exists();
    static void destroyInstance();

    // Loads the index.
    PluginDataCache();
    ~PluginDataCache();
    PluginDataCache(const PluginDataCache&) = delete;
    PluginDataCache& operator=(const PluginDataCache&) = delete;

    // 0 no usable copy, 1 use the copy (fileUrl), 2 a copy is being written.
    int checkEntry(const ResourceRequest& request);
    QUrl fileUrl(const ResourceRequest& request) const;
    QString responseUrl(const ResourceRequest& request) const;
    QString filePath(const ResourceRequest& request) const;
    // Starts a copy; expireTime is the plug-in's "expiretime" in days (at
    // most 7, 7 when it is not a number).
    bool addEntry(const ResourceRequest& request, const ResourceResponse& response, uint8_t main, const QString& expireTime);
    void setResponseUrl(const ResourceRequest& request, const QString& url);
    // The bytes written, -1 on failure (the copy is then dropped).
    int64_t writeData(const ResourceRequest& request, const char* bytes, int64_t length);
    // ok: the stream finished; otherwise the copy is dropped.
    void finishEntry(const ResourceRequest& request, bool ok);
    // Every copy and the index (engine command 28).
    void clear();

    static QString entryKey(const ResourceRequest& request);
    static QString cacheFolder(uint8_t main);
    static QString cacheFolderUrl(uint8_t main);
    static QString indexPath();

    int64_t total() const { return m_total; }
    int64_t capacity() const { return m_capacity; }
    int entryCount() const { return m_entries.size(); }
    int pendingCount() const { return int(m_pending.size()); }
    // The free bytes of the data volume; tests give their own figure.
    void setFreeSpace(int64_t bytes) { m_freeSpace = [bytes] { return bytes; }; }

private:
    PluginDataCacheEntry* find(const QString& key) const { return m_entries.value(key, nullptr); }
    void insert(PluginDataCacheEntry* entry);
    void takeOut(PluginDataCacheEntry* entry);
    void removeEntry(PluginDataCacheEntry* entry);
    void deleteEntry(PluginDataCacheEntry* entry);
    void deletePending(size_t index);
    bool makeRoom(int64_t bytes);
    bool evict(int64_t need);
    bool haveDiskFor(int64_t bytes);
    void load();
    void saveIndex();
    void countChanged();
    int64_t freeSpace() const;

    QHash<QString, PluginDataCacheEntry*> m_entries; // owned
    QList<QString> m_order;                           // table order: insertion
    std::vector<PluginDataCacheEntry*> m_pending;      // owned, oldest first
    int m_nameCounter = 0;
    int m_useCounter = 0;
    int64_t m_capacity = kCapacity;
    int64_t m_total = 0;
    bool m_clean = true;
    std::function<int64_t()> m_freeSpace;
};
