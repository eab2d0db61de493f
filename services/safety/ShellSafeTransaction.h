#pragma once
#include "services/safety/SafeTransaction.h"
#include "services/server/IServerClient.h"
#include <memory>

class ServerHandler;

// A safety exchange through a ServerHandler, on the main thread: a status
// other than 200 fails it. The request record and the handler are made by
// the first send and reused.
class ShellSafeTransaction final : public SafeTransaction, public IServerClient {
public:
    explicit ShellSafeTransaction(SafeTransactionClient* client);
    ~ShellSafeTransaction() override;

    bool send(const VqSafeRequest& message) override;
    void cancel() override;

    void onResponse(const QByteArray& body) override;
    void onError(const ResourceError& error) override;

private:
    std::unique_ptr<ServerHandler> m_handler;
};
