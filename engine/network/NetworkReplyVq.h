#pragma once
#include "engine/network/RequestRoles.h"
#include "engine/network/ResponseRewriter.h"
#include "net/transaction/FrameNetworkingContextVq.h"
#include "net/transaction/ResourceHandle.h"
#include "net/transaction/ResourceHandleClient.h"
#include "net/transaction/ResourceRequest.h"
#include "net/transaction/ResourceResponse.h"
#include <QByteArray>
#include <QNetworkReply>
#include <QPointer>
#include <memory>
#include <vector>

class QWebFrame;
class WebPageVq;
class IWebPageClient;

// The engine's view of one load: owns the resource handle (and through it the
// data load handler and the transaction) and turns the handle's events into
// reply metadata, buffered bytes and signals. After abort() no signal comes.
class NetworkReplyVq : public QNetworkReply, private ResourceHandleClient {
    Q_OBJECT
public:
    NetworkReplyVq(QNetworkAccessManager::Operation operation, const QNetworkRequest& request,
        const ResourceRequest& resourceRequest, const RequestRoleInfo& role, QObject* parent);
    ~NetworkReplyVq() override;

    // Starts the load; false when nothing could serve it (the reply then
    // fails on a later turn).
    bool start(FrameNetworkingContextVq* context);

    const ResourceHandle& handle() const { return *m_handle; }
    const RequestRoleInfo& role() const { return m_role; }

    void abort() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;

private:
    void willSendRequest(ResourceHandle*, ResourceRequest& newRequest, const ResourceResponse& redirectResponse) override;
    void didReceiveResponse(ResourceHandle*, const ResourceResponse& response) override;
    void didReceiveData(ResourceHandle*, const char* bytes, int length, int receivedLength) override;
    void didFinishLoading(ResourceHandle*, double finishTime) override;
    void didReceiveDataLength(ResourceHandle*, int length) override;
    void didFail(ResourceHandle*, const ResourceError& error) override;
    void finishReply();
    // Hands a piece to the engine's readers; false when the reply went away.
    bool deliver(const char* bytes, int length);
    // Runs the rewriter chain; answers the charset the engine is to be told.
    QString beginRewrites(const ResourceResponse& response, const QString& charset);
    IWebPageClient* pageClient() const;
    void applyContentPolicy(const ResourceResponse& response);
    void stopHandle();
    // Copies what readers left of the piece being handed over into m_buffer.
    void keepUnreadIncoming();

    std::unique_ptr<ResourceHandle> m_handle;
    RequestRoleInfo m_role;
    std::vector<std::unique_ptr<IResponseBodyRewrite>> m_rewrites;
    // Bytes not read yet start at m_readOffset (reads never shift the buffer).
    QByteArray m_buffer;
    qint64 m_readOffset = 0;
    // The piece being handed over while readyRead runs; not owned.
    const char* m_incoming = nullptr;
    qint64 m_incomingLength = 0;
    qint64 m_incomingOffset = 0;
    // What the disk caches get when the load finishes.
    ResourceRequest m_cacheRequest;
    ResourceResponse m_cacheResponse;
    QByteArray m_cacheCopy;
    bool m_keepCacheCopy = false;
    bool m_mainFrameDocument = false;
    bool m_document = false; // a frame's document (any frame)
    QPointer<WebPageVq> m_page;
    QPointer<QWebFrame> m_frame;
    // A sub-resource's bytes for the page's resource store.
    QByteArray m_resourceCopy;
    bool m_keepResourceCopy = false;
    void keepCopy(QByteArray& copy, bool& keep, const char* bytes, int length);
    // The main document as delivered to the engine.
    QByteArray m_documentCopy;
    bool m_keepDocumentCopy = false;
    QString m_mimeType;
    qint64 m_received = 0;
    qint64 m_expected = -1;
    bool m_hadResponse = false;
    bool m_done = false;
};
