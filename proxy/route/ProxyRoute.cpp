#include "proxy/route/ProxyRoute.h"
#include "engine/network/RequestRoles.h"
#include "net/cache/DiskCacheManager.h"
#include "net/transaction/IProxyRoute.h"
#include "net/transaction/ResourceHandle.h"
#include "proxy/job/ProxyState.h"
#include "proxy/job/VqproxyJob.h"
#include "proxy/media/MediaIdCache.h"
#include "proxy/media/MemoryStore.h"

#include <QHash>
#include <QPointer>
#include <QWebFrame>

namespace {

// Holders of resources delivered earlier: the proxy's memory store and the
// disk caches.
class CacheHolders : public Proxy::IResourceHolders {
public:
    bool inMemory(const QString& url) const override { return Proxy::MemoryStore::shared().contains(url); }
    bool onDisk(const QString& url) const override
    {
        DiskCacheManager* disk = DiskCacheManager::existingInstance();
        return disk && disk->hasFreshEntry(url);
    }
};

class ProxyRoute final : public IProxyRoute {
public:
    bool takesLoad(const ResourceHandle& handle, QObject* frame) override
    {
        // Only http: https cookies and bodies would travel in plain http.
        if (handle.firstRequest().url().scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0)
            return false;
        if (!qobject_cast<QWebFrame*>(frame) || !ProxyState::roadOpen())
            return false;
        // The proxy's own address never goes through itself.
        const QUrl url = handle.firstRequest().url();
        const QString authority = url.host() + (url.port() != -1 ? QLatin1Char(':') + QString::number(url.port()) : QString());
        if (authority.compare(ProxyState::proxyAddress(), Qt::CaseInsensitive) == 0)
            return false;
        // What the disk caches answer never goes to the proxy: the network
        // stack serves it from there.
        if (handle.firstRequest().cachePolicy() != ResourceRequest::ReloadIgnoringCacheData) {
            DiskCacheManager* disk = DiskCacheManager::existingInstance();
            if (disk && disk->hasFreshEntry(handle.firstRequest().urlText()))
                return false;
        }
        return true;
    }

    bool load(ResourceHandle* handle, QObject* frameObject) override
    {
        auto* frame = qobject_cast<QWebFrame*>(frameObject);
        VqproxyJob* job = VqproxyJob::forFrame(frame);
        if (!job)
            return handle->startDirect(frameObject);
        // A frame's new document (not a redirect hop) starts its job afresh.
        if (handle->isMainResource() && RequestRoles::instance().lastOrigin(frame) != NavigationOrigin::RedirectHop)
            job->reset();
        m_frames.insert(handle, frame);
        return job->load(handle);
    }

    void cancelLoad(ResourceHandle* handle) override
    {
        const QPointer<QWebFrame> frame = m_frames.take(handle);
        if (VqproxyJob* job = frame ? VqproxyJob::existingForFrame(frame.data()) : nullptr)
            job->cancelLoad(handle);
    }

    void loadsStopped(QObject* frameObject) override
    {
        // The engine stopped the loads; the proxy connections they opened
        // and the records on their way would otherwise go on.
        if (VqproxyJob* job = VqproxyJob::existingForFrame(qobject_cast<QWebFrame*>(frameObject)))
            job->reset();
    }

private:
    QHash<const ResourceHandle*, QPointer<QWebFrame>> m_frames;
};

} // namespace

void installProxyRoute()
{
    static CacheHolders holders;
    static ProxyRoute route;
    Proxy::MediaIdCache::shared().setHolders(&holders);
    IProxyRoute::setCurrent(&route);
}
