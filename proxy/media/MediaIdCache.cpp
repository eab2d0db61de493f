/*
 * Files the 8-byte ids of delivered resources under their URL and page, then tells which are still
 * held. Each id has one Entry, owned by m_byId; the sets in m_byUrl only point at it. lookup asks
 * the holders and notes in state where it found a resource, and findById reads that state, so an
 * id gets an answer only after a lookup has seen it held.
 */
#include "proxy/media/MediaIdCache.h"
#include "proxy/stream/MediaInfo.h"

#include <QUrl>

namespace Proxy {

MediaIdCache& MediaIdCache::shared()
{
    static MediaIdCache* cache = new MediaIdCache();
    return *cache;
}

QString MediaIdCache::hexId(const QByteArray& id)
{
    return id.size() == 8 ? QString::fromLatin1(id.toHex().toUpper()) : QString();
}

QString MediaIdCache::normalised(const QString& url)
{
    // The whole address is lower-cased, path and query included, so URLs that differ only in case
    // share one key.
    return QUrl(url).toString(QUrl::FullyEncoded).toLower();
}

void MediaIdCache::add(const QString& pageUrl, const QString& resourceUrl, int cacheFlag, const QByteArray& id)
{
    const QString hex = hexId(id);
    if (hex.isEmpty())
        return;
    const QString r = normalised(resourceUrl);
    const QString p = normalised(pageUrl);
    if (r != p)
        m_resourcesByPage[p].insert(r);
    QSet<Entry*>& set = m_byUrl[r];
    std::unique_ptr<Entry>& slot = m_byId[hex];
    if (!slot)
        slot = std::make_unique<Entry>();
    Entry* entry = slot.get();
    entry->url = resourceUrl;
    entry->pageUrl = pageUrl;
    entry->cacheFlag = cacheFlag;
    entry->id = id;
    // Counts an entry once per URL set: the same id added for A, A again and B gives sets 2, so
    // removing A leaves it filed for B.
    if (!set.contains(entry)) {
        set.insert(entry);
        ++entry->sets;
    }
}

void MediaIdCache::refresh(const QString& u, QByteArray& out)
{
    if (!m_holders)
        return;
    auto it = m_byUrl.constFind(u);
    if (it == m_byUrl.constEnd())
        return;
    for (Entry* entry : it.value()) {
        // Memory is asked first, so a resource held in both places gets state 1 and findById
        // answers with type 13.
        if (m_holders->inMemory(entry->url)) {
            out += entry->id;
            entry->state = 1;
        } else if (m_holders->onDisk(entry->url)) {
            out += entry->id;
            entry->state = 2;
        }
    }
}

QByteArray MediaIdCache::lookup(const QString& url, const QString& referrer)
{
    QByteArray out;
    const QString u = normalised(url);
    refresh(u, out);
    for (const QString& resource : m_resourcesByPage.value(u)) {
        if (!resource.isEmpty())
            refresh(resource, out);
    }
    if (!referrer.isEmpty()) {
        const QString r = normalised(referrer);
        if (r != u)
            refresh(r, out);
    }
    return out;
}

std::shared_ptr<MediaInfo> MediaIdCache::findById(const QByteArray& id) const
{
    auto it = m_byId.find(hexId(id));
    if (it == m_byId.end())
        return nullptr;
    const Entry& entry = *it->second;
    if (entry.state != 1 && entry.state != 2)
        return nullptr;
    // Length 0 and no parser make the record complete from the start; its key() is the URL passed
    // as connection key.
    return std::make_shared<MediaInfo>(entry.state == 1 ? 13 : 14, 0, nullptr, entry.url);
}

void MediaIdCache::removeURL(const QString& url)
{
    const QString u = normalised(url);
    auto it = m_byUrl.find(u);
    if (it != m_byUrl.end()) {
        // An id shared with another URL stays filed while that URL holds it.
        for (Entry* entry : it.value()) {
            if (--entry->sets == 0)
                m_byId.erase(hexId(entry->id));
        }
        m_byUrl.erase(it);
    }
    m_resourcesByPage.remove(u);
}

void MediaIdCache::clear()
{
    m_byUrl.clear();
    m_byId.clear();
    m_resourcesByPage.clear();
}

} // namespace Proxy
