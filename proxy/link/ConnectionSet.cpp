/*
 * Opens, tracks and frees the proxy connections that serve a job's loaders. open() starts one
 * connection or a linked pair, and records that arrive later can add second connections for
 * further URLs. Connections report their end back here; the set passes it on to the job and drops
 * them through discard(), which frees them on a later turn. The connection list, the noted second
 * URLs and the two link flag describe the same state, so code that removes connections has to keep
 * them in step.
 */
#include "proxy/link/ConnectionSet.h"
#include "proxy/job/VqproxyJob.h"
#include "proxy/stream/MediaInfo.h"

#include <QTimer>
#include <algorithm>

namespace Proxy {

ConnectionSet::ConnectionSet(VqproxyJob& job)
    : m_job(job)
{
}

ConnectionSet::~ConnectionSet()
{
    closeAll();
}

bool ConnectionSet::open(VqproxyDataLoader& loader)
{
    if (loader.sent)
        return true;
    return loader.twoLinkEligible ? openTwoLink(loader) : openSingle(loader);
}

bool ConnectionSet::openSingle(VqproxyDataLoader& loader)
{
    auto connection = std::make_unique<ProxyNetwork>(*this, loader.request, loader.id);
    if (!connection->send({}))
        return false;
    m_connections.push_back(std::move(connection));
    return true;
}

bool ConnectionSet::openTwoLink(VqproxyDataLoader& loader)
{
    // Both connections get the same job id and differ in their Link number. They are paired before
    // either is sent, so that one can tell the other how it ended.
    const QString jobId = m_job.makeJobId(loader.url);
    auto first = std::make_unique<ProxyTwoLink>(*this, loader.request, loader.id, jobId);
    auto second = std::make_unique<ProxyTwoLink>(*this, loader.request, loader.id, jobId);
    first->pairWith(second.get());
    second->pairWith(first.get());
    if (!first->send({{ConnectionParam::JobId, jobId}, {ConnectionParam::Link, QStringLiteral("1")}}))
        return false;
    m_connections.push_back(std::move(first));
    if (second->send({{ConnectionParam::JobId, jobId}, {ConnectionParam::Link, QStringLiteral("2")}}))
        m_connections.push_back(std::move(second));
    m_twoLinkActive = true;
    return true;
}

void ConnectionSet::openSecondConnections(ProxyNetwork& connection, const MediaInfo& record)
{
    for (const auto& item : record.items()) {
        // Only a complete, non-empty item with key 1 is read as a URL. A URL already noted has a
        // connection open, so naming it again opens no other.
        if (item->key != 1 || !item->isComplete() || item->length < 1)
            continue;
        const QString url = QString::fromLatin1(item->data(), item->have);
        if (m_secondUrls.contains(url))
            continue;
        auto second = std::make_unique<ProxySecondConnect>(*this, connection.request(), connection.loaderId(), url);
        if (second->send({{ConnectionParam::SecondUrl, url}})) {
            m_connections.push_back(std::move(second));
            m_secondUrls.insert(url);
        }
    }
}

void ConnectionSet::connectionFinished(ProxyNetwork* connection)
{
    // The job hears first, while the connection is still in the set. If the job closes it during
    // that call, discard() finds nothing and returns.
    m_job.connectionFinished(*connection);
    discard(connection);
}

void ConnectionSet::connectionFailed(ProxyNetwork* connection, const ResourceError& error)
{
    m_job.connectionFailed(*connection, error);
    discard(connection);
}

void ConnectionSet::secondConnectionEnded(ProxySecondConnect* connection)
{
    m_secondUrls.remove(connection->targetUrl());
    // The id is copied and the connection taken out before the job is told, so that servesLoader()
    // no longer counts it by then.
    const int loaderId = connection->loaderId();
    discard(connection);
    m_job.secondConnectionEnded(loaderId);
}

void ConnectionSet::remove(ProxyNetwork* connection)
{
    discard(connection);
}

void ConnectionSet::discard(ProxyNetwork* connection)
{
    auto it = std::find_if(m_connections.begin(), m_connections.end(), [&](const auto& c) { return c.get() == connection; });
    if (it == m_connections.end())
        return;
    std::shared_ptr<ProxyNetwork> gone(std::move(*it));
    m_connections.erase(it);
    // The connection may be the caller: free it once the stack has unwound.
    QTimer::singleShot(0, [gone] { });
}

void ConnectionSet::setTwoLinkActive(bool active)
{
    // Waiting loaders are resumed only on the change from active to inactive; a repeated false
    // does nothing.
    if (m_twoLinkActive == active)
        return;
    m_twoLinkActive = active;
    if (!active)
        m_job.resumeWaitingLoaders();
}

bool ConnectionSet::servesLoader(int loaderId, const ProxyNetwork* except) const
{
    return std::any_of(m_connections.begin(), m_connections.end(),
        [&](const auto& c) { return c.get() != except && c->loaderId() == loaderId; });
}

void ConnectionSet::closeForLoader(int loaderId)
{
    // discard() erases from m_connections, which would break a loop over it, so the matches are
    // gathered first. The plain pointers stay valid because discard() puts off the freeing.
    std::vector<ProxyNetwork*> serving;
    for (const auto& c : m_connections) {
        if (c->loaderId() == loaderId)
            serving.push_back(c.get());
    }
    for (ProxyNetwork* c : serving) {
        c->close();
        if (auto* second = dynamic_cast<ProxySecondConnect*>(c))
            m_secondUrls.remove(second->targetUrl());
        discard(c);
    }
}

void ConnectionSet::closeAll()
{
    std::vector<std::unique_ptr<ProxyNetwork>> all = std::move(m_connections);
    m_connections.clear();
    for (auto& c : all)
        c->close();
    m_secondUrls.clear();
    // Set directly and not through setTwoLinkActive(), so closing everything resumes no waiting
    // loaders.
    m_twoLinkActive = false;
    // Closed connections deliver nothing; they may still be on the stack.
    std::shared_ptr<std::vector<std::unique_ptr<ProxyNetwork>>> gone = std::make_shared<decltype(all)>(std::move(all));
    QTimer::singleShot(0, [gone] { });
}

} // namespace Proxy
