#pragma once
#include "net/transaction/ITransactionObserver.h"
#include <QObject>
#include <QPointer>

class BaseTransaction;
class ResourceHandle;

// Joins one resource handle to the transaction that serves it and forwards
// the transaction's events to the handle's client, dropping them once the
// handle has no client. Owned by the handle; releases its transaction.
class DataLoadHandler : public ITransactionObserver {
public:
    explicit DataLoadHandler(ResourceHandle* handle);
    virtual ~DataLoadHandler();
    DataLoadHandler(const DataLoadHandler&) = delete;
    DataLoadHandler& operator=(const DataLoadHandler&) = delete;

    // The frame of the load (a QWebFrame in the engine binding); null when gone.
    void setFrame(QObject* frame) { m_frame = frame; }
    QObject* frame() const { return m_frame.data(); }
    ResourceHandle* handle() const { return m_handle; }
    BaseTransaction* transaction() const { return m_transaction; }

    // Creates and starts the transaction for the handle's first request;
    // 0 on success, 1 when there is none.
    int start();
    void cancelTransaction();

    void willSendRequest(ResourceRequest& newRequest, const ResourceResponse& redirectResponse) override;
    void didReceiveResponse(const ResourceResponse& response) override;
    void didReceiveData(const char* bytes, int32_t length, int32_t receivedLength) override;
    void didReceiveDataLength(int32_t length) override;
    void didFinishLoading() override;
    void didFail(const ResourceError& error) override;
    // Load-progress reports go to the frame's engine window once it exists.
    void didReportProgress(int32_t kind, int32_t value1, int32_t value2, int32_t total, int32_t done) override;
    void transactionGone() override;
    // While the frame's new document awaits its first layout.
    bool holdsDelivery(std::function<void()> goOn) override;

private:
    ResourceHandle* m_handle;
    BaseTransaction* m_transaction = nullptr;
    QPointer<QObject> m_frame;
};
