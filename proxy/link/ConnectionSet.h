#pragma once
#include "proxy/link/ProxyNetwork.h"

#include <QSet>
#include <QString>
#include <memory>
#include <vector>

class VqproxyJob;
struct VqproxyDataLoader;

namespace Proxy {

class MediaInfo;

// The open proxy connections of one job; it owns and frees them.
class ConnectionSet {
public:
    explicit ConnectionSet(VqproxyJob& job);
    ~ConnectionSet();

    VqproxyJob& job() { return m_job; }
    bool open(VqproxyDataLoader& loader);
    void openSecondConnections(ProxyNetwork& connection, const MediaInfo& record);

    void connectionFinished(ProxyNetwork* connection);
    void connectionFailed(ProxyNetwork* connection, const ResourceError& error);
    void secondConnectionEnded(ProxySecondConnect* connection);
    void remove(ProxyNetwork* connection);
    void setTwoLinkActive(bool active);
    bool twoLinkActive() const { return m_twoLinkActive; }
    void closeForLoader(int loaderId);
    void closeAll();
    // Another connection still serves the loader.
    bool servesLoader(int loaderId, const ProxyNetwork* except) const;
    size_t size() const { return m_connections.size(); }

private:
    bool openSingle(VqproxyDataLoader& loader);
    bool openTwoLink(VqproxyDataLoader& loader);
    // Frees the connection on a later turn: it may be on the stack.
    void discard(ProxyNetwork* connection);

    VqproxyJob& m_job;
    std::vector<std::unique_ptr<ProxyNetwork>> m_connections;
    QSet<QString> m_secondUrls;
    bool m_twoLinkActive = false;
};

} // namespace Proxy
