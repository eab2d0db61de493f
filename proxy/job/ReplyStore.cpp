/*
 * Keeps reply records by URL and, for each connection, a state per URL: 1 for announced, 2 for
 * delivered. Loads ask stateOf() whether to wait for a record or request it, then fetch it with
 * find().
 */
#include "proxy/job/ReplyStore.h"
#include "proxy/stream/MediaInfo.h"

namespace Proxy {

void ReplyStore::put(const QString& connectionKey, const QString& url, std::shared_ptr<MediaInfo> record)
{
    auto it = m_byUrl.find(url);
    // The replaced record stays alive until clear().
    if (it != m_byUrl.end())
        m_replaced.push_back(std::move(it.value()));
    m_byUrl.insert(url, std::move(record));
    note(connectionKey, url, 2);
}

void ReplyStore::note(const QString& connectionKey, const QString& url, int state)
{
    // A new entry starts at 0, and a delivered URL never falls back to announced.
    int& present = m_byConnection[connectionKey][url];
    if (present != 2 && present != state)
        present = state;
}

int ReplyStore::stateOf(const QString& url) const
{
    if (m_byUrl.contains(url))
        return 2;
    for (const auto& urls : m_byConnection) {
        const int state = urls.value(url);
        if (state)
            return state;
    }
    return 0;
}

std::shared_ptr<MediaInfo> ReplyStore::find(const QString& url) const
{
    return m_byUrl.value(url);
}

void ReplyStore::announce(const QString& connectionKey, const MediaInfo& record)
{
    for (const auto& item : record.items()) {
        if (item->key == 1 && item->isComplete())
            note(connectionKey, QString::fromLatin1(item->data(), item->have), 1);
    }
}

void ReplyStore::remove(const QString& url)
{
    auto it = m_byUrl.find(url);
    if (it == m_byUrl.end() || !it.value()->isComplete() || it.value()->users > 0)
        return;
    m_byUrl.erase(it);
    // Without this stateOf() would still answer 2, and a new load would wait for a record that is
    // gone.
    for (auto& urls : m_byConnection)
        urls.remove(url);
}

void ReplyStore::clear()
{
    m_replaced.clear();
    m_byUrl.clear();
    m_byConnection.clear();
}

} // namespace Proxy
