#pragma once
#include "foundation/thread/Timer.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

// One host's icon: the icon's address and size, or a failed load (no
// address, not valid).
struct IconEntry {
    QString iconUrl;
    uint32_t size = 0;
    bool valid = true;
};

// Site icons, one per host, as files in the favicon folder named by the icon
// address, with the table of hosts in "favicon.dat". Stores and clears run on
// the engine thread; lookups also come from the main thread, so the table is
// guarded by a mutex.
class IconManager {
public:
    static constexpr uint32_t kCapacity = 5242880;
    static constexpr uint32_t kMaxIcons = 300;
    static constexpr uint32_t kEntryOverhead = 100;
    static constexpr uint32_t kFileTag = 7299945; // "ico\0"
    static constexpr double kSaveDelay = 300;
    static constexpr const char* kIndexName = "favicon.dat";

    static IconManager& instance();
    static IconManager* existingInstance();
    static void destroyInstance();

    // The process-wide one comes from instance(); tests make their own.
    IconManager();
    ~IconManager();
    IconManager(const IconManager&) = delete;
    IconManager& operator=(const IconManager&) = delete;

    // Whether the host's icon need not be loaded: it is this icon, or the
    // last load failed.
    bool isIconCurrent(const QString& pageUrl, const QString& iconUrl) const;
    // valid true: the loaded bytes; false: the load failed. Answers whether
    // an icon file was written.
    bool setIcon(const QString& pageUrl, const QString& iconUrl, const QByteArray& data, bool valid);
    // Path of the icon file for a page (the same site's "www." or "wap."
    // host's icon when its own is missing); null when none.
    QString iconForUrl(const QString& url) const;
    void clear(bool deleteFiles);

    void load();
    bool save();
    void evict();
    std::optional<IconEntry> siblingIcon(const QString& host) const;
    void scheduleSave();
    void saveTimerFired(Timer<IconManager>*);

    uint32_t totalBytes() const { return m_totalBytes; }
    uint32_t count() const { return m_count; }
    bool dirty() const { return m_dirty; }
    std::optional<IconEntry> entryForHost(const QString& host) const;
    static QString iconPath(const QString& iconUrl);

private:
    // Removes the entries of other icon addresses whose file name is this one's.
    bool dropHoldersOfName(const QString& iconUrl);
    void dropSharedNames();
    bool writeIconFile(const QString& iconUrl, const QByteArray& data);
    void updateEntry(const QString& pageUrl, const QString& iconUrl, uint32_t size, bool valid);
    // Removes the icon file unless another host's entry (than exceptHost)
    // still names it. Called with the mutex held.
    void releaseIconFileLocked(const QString& iconUrl, const QString& exceptHost);

    mutable std::mutex m_mutex;
    std::map<QString, IconEntry> m_entries;
    Timer<IconManager> m_saveTimer;
    uint32_t m_totalBytes = 0;
    uint32_t m_count = 0;
    bool m_dirty = false;
};
