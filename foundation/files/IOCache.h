#pragma once
#include <QHash>
#include <QString>

// A record of the IO cache, filed under its path.
class CachedIOResource {
public:
    explicit CachedIOResource(const QString& path) : m_path(path) {}
    virtual ~CachedIOResource() = default;
    const QString& path() const { return m_path; }

private:
    friend class IOCache;
    QString m_path;
    CachedIOResource* m_newer = nullptr;
    CachedIOResource* m_older = nullptr;
};

// Whether a file existed when its path was first asked about.
class CachedFileIO : public CachedIOResource {
public:
    CachedFileIO(const QString& path, bool exists) : CachedIOResource(path), m_exists(exists) {}
    bool exists() const { return m_exists; }

private:
    bool m_exists;
};

// A bounded cache of per-path records. The oldest inserted record goes first
// when the capacity is exceeded; a lookup never refreshes a record. Not
// thread-safe: used on the engine thread only.
class IOCache {
public:
    explicit IOCache(int capacity);
    virtual ~IOCache();
    IOCache(const IOCache&) = delete;
    IOCache& operator=(const IOCache&) = delete;

    // Takes ownership of record and files it as the newest under path,
    // replacing (and deleting) another record filed there.
    virtual void insert(const QString& path, CachedIOResource* record);
    virtual void remove(const QString& path);
    virtual CachedIOResource* find(const QString& path) const;
    virtual bool contains(const QString& path) const { return m_map.contains(path); }
    virtual int count() const { return m_count; }
    // true empties the cache; the flag is only stored otherwise.
    virtual void setDisabled(bool disabled);
    virtual bool isDisabled() const { return m_disabled; }
    virtual void setCapacity(int capacity);
    // Whether the file exists, asking the file system only the first time a
    // path is seen: the answer is never refreshed.
    virtual bool fileFor(const QString& path);

private:
    void unlink(CachedIOResource* record);
    void evict();
    void empty();

    CachedIOResource* m_newest = nullptr;
    CachedIOResource* m_oldest = nullptr;
    QHash<QString, CachedIOResource*> m_map;
    int m_count = 0;
    int m_capacity;
    bool m_disabled = false;
};

// The process-wide cache of 200 records.
class CoreIOCache : public IOCache {
public:
    static CoreIOCache& instance();
    ~CoreIOCache() override = default;

private:
    CoreIOCache() : IOCache(200) {}
};
