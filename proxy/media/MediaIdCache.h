#pragma once
#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <memory>
#include <map>

namespace Proxy {

class MediaInfo;

// Where a resource delivered earlier may still be held.
class IResourceHolders {
public:
    virtual bool inMemory(const QString& url) const = 0;
    virtual bool onDisk(const QString& url) const = 0;

protected:
    ~IResourceHolders() = default;
};

// Which 8-byte media ids the proxy gave the resources it delivered, so each
// request can tell it which of them the client can still serve itself, and a
// list of ids the proxy relies on can be turned back into local answers.
// In memory only; engine thread only.
class MediaIdCache {
public:
    static MediaIdCache& shared();
    MediaIdCache() = default;
    MediaIdCache(const MediaIdCache&) = delete;
    MediaIdCache& operator=(const MediaIdCache&) = delete;

    // Null: no cache exists, and lookups find nothing held.
    void setHolders(const IResourceHolders* holders) { m_holders = holders; }

    // A complete response record with a cache flag above 0; ids of other
    // lengths are not stored.
    void add(const QString& pageUrl, const QString& resourceUrl, int cacheFlag, const QByteArray& id);
    // The ids still held for the URL, the resources of its page and the referrer.
    QByteArray lookup(const QString& url, const QString& referrer);
    // A record of type 13 (memory) or 14 (disk caches) for the id's resource,
    // as the last lookup saw it; none otherwise.
    std::shared_ptr<MediaInfo> findById(const QByteArray& id) const;
    // The URL's resource left a cache: its ids are no longer offered for it.
    void removeURL(const QString& url);
    void clear();

    static QString hexId(const QByteArray& id);
    static QString normalised(const QString& url);
    size_t entryCount() const { return m_byId.size(); }

private:
    struct Entry {
        int state = 0; // 0 unseen, 1 memory, 2 disk caches
        int cacheFlag = 0;
        QByteArray id;
        QString url;
        QString pageUrl;
        int sets = 0; // URL sets that hold it
    };
    void refresh(const QString& normalisedUrl, QByteArray& out);

    const IResourceHolders* m_holders = nullptr;
    std::map<QString, std::unique_ptr<Entry>> m_byId;
    QHash<QString, QSet<Entry*>> m_byUrl;
    QHash<QString, QSet<QString>> m_resourcesByPage;
};

} // namespace Proxy
