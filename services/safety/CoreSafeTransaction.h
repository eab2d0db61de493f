#pragma once
#include "net/transaction/ITransactionObserver.h"
#include "services/safety/SafeTransaction.h"
#include <QByteArray>

class BaseTransaction;

// A safety exchange through the engine thread's own network stack. Whatever
// body arrives is delivered, whatever the status; a body past the server
// reply limit fails the exchange.
class CoreSafeTransaction final : public SafeTransaction, public ITransactionObserver {
public:
    explicit CoreSafeTransaction(SafeTransactionClient* client);
    ~CoreSafeTransaction() override;

    bool send(const VqSafeRequest& message) override;
    void cancel() override;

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

    BaseTransaction* m_transaction = nullptr;
    QByteArray m_body;
    int64_t m_limit = 0;
};
