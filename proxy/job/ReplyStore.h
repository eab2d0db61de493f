#pragma once
#include <QHash>
#include <QString>
#include <memory>
#include <vector>

namespace Proxy {

class MediaInfo;

// The complete reply records of one page by URL, and which URLs each
// connection announced or delivered. Owned by the page's main-frame job.
class ReplyStore {
public:
    void put(const QString& connectionKey, const QString& url, std::shared_ptr<MediaInfo> record);
    void note(const QString& connectionKey, const QString& url, int state);
    // 2 a record is held, else 1 announced (or 2 delivered) on a connection, else 0.
    int stateOf(const QString& url) const;
    std::shared_ptr<MediaInfo> find(const QString& url) const;
    void announce(const QString& connectionKey, const MediaInfo& record);
    // Drops the URL's complete record that no responser holds.
    void remove(const QString& url);
    void clear();
    bool isEmpty() const { return m_byUrl.isEmpty() && m_byConnection.isEmpty(); }

private:
    QHash<QString, std::shared_ptr<MediaInfo>> m_byUrl;
    std::vector<std::shared_ptr<MediaInfo>> m_replaced;
    QHash<QString, QHash<QString, int>> m_byConnection;
};

} // namespace Proxy
