#pragma once
#include "net/transaction/FrameNetworkingContextVq.h"
#include "net/transaction/ResourceHandleClient.h"
#include "net/transaction/ResourceRequest.h"
#include <memory>

class DataLoadHandler;
class IProxyRoute;

// One asynchronous load of the page engine. start() rewrites the request and
// hands it to a data load handler, which picks and starts the transaction.
// Destroying the handle destroys the handler, which releases the transaction.
class ResourceHandle {
public:
    ResourceHandle(const ResourceRequest& request, ResourceHandleClient* client);
    ~ResourceHandle();
    ResourceHandle(const ResourceHandle&) = delete;
    ResourceHandle& operator=(const ResourceHandle&) = delete;

    // True when the transaction was started (or the proxy road took it).
    bool start(FrameNetworkingContextVq* context);
    // Starts a transaction for the request as it stands, without the
    // rewriting steps (a load the proxy road sends on to the site).
    bool startDirect(QObject* frame);
    void cancel();

    ResourceRequest& firstRequest() { return m_request; }
    const ResourceRequest& firstRequest() const { return m_request; }
    ResourceHandleClient* client() const { return m_client; }
    // After this no event reaches the old client.
    void clearClient() { m_client = nullptr; }
    DataLoadHandler* dataLoadHandler() const { return m_dataLoadHandler.get(); }
    // A rewrite turned the load into one its page may not make: it fails
    // without reaching a transaction of the target's scheme.
    bool isRefused() const { return m_refused; }
    static bool isWebAddress(const QUrl& url);
    // What the load is for, told by the engine binding before start: a
    // frame's document (its main resource), and the target kind (0 main
    // frame, 1 subframe, 2 other sub-resource, 3 style sheet, 4 XHR).
    void setLoadKind(bool mainResource, int targetType)
    {
        m_mainResource = mainResource;
        m_targetType = targetType;
    }
    bool isMainResource() const { return m_mainResource; }
    int targetType() const { return m_targetType; }
    // The proxy road's id of its load of this handle; -1 while none.
    int proxyLoaderId() const { return m_proxyLoaderId; }
    void setProxyLoaderId(int id) { m_proxyLoaderId = id; }
    // The "ext:" prefix the shell's load unwrapped for this request; empty when none.
    const QString& extPrefix() const { return m_extPrefix; }

private:
    void takeExtPrefix(QObject* frame);
    void rewriteCommandUrl();
    void appendVqParameters();

    ResourceRequest m_request;
    ResourceHandleClient* m_client;
    QString m_extPrefix;
    bool m_refused = false;
    bool m_appIdAddress = false;
    bool m_mainResource = false;
    int m_targetType = 2;
    int m_proxyLoaderId = -1;
    IProxyRoute* m_proxyRoute = nullptr;
    std::unique_ptr<DataLoadHandler> m_dataLoadHandler;
};
