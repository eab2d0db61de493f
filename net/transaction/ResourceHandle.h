#pragma once
#include "net/transaction/FrameNetworkingContextVq.h"
#include "net/transaction/ResourceHandleClient.h"
#include "net/transaction/ResourceRequest.h"
#include <memory>

class DataLoadHandler;

// One asynchronous load of the page engine. start() rewrites the request and
// hands it to a data load handler, which picks and starts the transaction.
// Destroying the handle destroys the handler, which releases the transaction.
class ResourceHandle {
public:
    ResourceHandle(const ResourceRequest& request, ResourceHandleClient* client);
    ~ResourceHandle();
    ResourceHandle(const ResourceHandle&) = delete;
    ResourceHandle& operator=(const ResourceHandle&) = delete;

    // True when the transaction was started.
    bool start(FrameNetworkingContextVq* context);
    void cancel();

    ResourceRequest& firstRequest() { return m_request; }
    ResourceHandleClient* client() const { return m_client; }
    // After this no event reaches the old client.
    void clearClient() { m_client = nullptr; }
    DataLoadHandler* dataLoadHandler() const { return m_dataLoadHandler.get(); }
    // A rewrite turned the load into one its page may not make: it fails
    // without reaching a transaction of the target's scheme.
    bool isRefused() const { return m_refused; }
    static bool isWebAddress(const QUrl& url);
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
    std::unique_ptr<DataLoadHandler> m_dataLoadHandler;
};
