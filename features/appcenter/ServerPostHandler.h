#pragma once
#include "net/transaction/ITransactionObserver.h"
#include <QByteArray>
#include <QString>

class BaseTransaction;

// A client of the handler: what to POST where, and what it is told back.
class ServerPostClient {
public:
    virtual ~ServerPostClient() = default;
    virtual void onData(const QByteArray& reply) = 0;
    virtual void onError(int code) = 0;

    QByteArray body;
    QString url;
};

// POSTs the client's body to its url through the engine's transactions and
// gathers the reply. One exchange at a time: a start while one runs sends
// nothing. Engine thread.
class ServerPostHandler final : public ITransactionObserver {
public:
    explicit ServerPostHandler(ServerPostClient* client);
    ~ServerPostHandler();
    ServerPostHandler(const ServerPostHandler&) = delete;
    ServerPostHandler& operator=(const ServerPostHandler&) = delete;

    // False without a client or url, or when no transaction could be made;
    // true for an empty body or while busy (nothing is sent then).
    bool start();
    void stop();
    bool isBusy() const { return m_busy; }

    void willSendRequest(ResourceRequest&, const ResourceResponse&) override { }
    void didReceiveResponse(const ResourceResponse&) override { }
    void didReceiveData(const char* bytes, int32_t length, int32_t receivedLength) override;
    void didReceiveDataLength(int32_t) override { }
    void didFinishLoading() override;
    void didFail(const ResourceError& error) override;
    void didReportProgress(int32_t, int32_t, int32_t, int32_t, int32_t) override { }
    void transactionGone() override { m_transaction = nullptr; }

private:
    void releaseTransaction();

    ServerPostClient* m_client;
    BaseTransaction* m_transaction = nullptr;
    QByteArray m_received;
    int64_t m_limit = 0;
    bool m_busy = false;
};
