#pragma once
#include <QByteArray>
#include <memory>

class SafeTransactionClient;
class VqSafeRequest;

// One safety message to the safety server and its reply, parsed. The engine
// thread posts through the network stack's transactions; every other thread
// through a ServerHandler.
class SafeTransaction {
public:
    // CoreSafeTransaction on the engine thread, else ShellSafeTransaction.
    static std::unique_ptr<SafeTransaction> create(SafeTransactionClient* client);

    explicit SafeTransaction(SafeTransactionClient* client) : m_client(client) { }
    virtual ~SafeTransaction() = default;
    SafeTransaction(const SafeTransaction&) = delete;
    SafeTransaction& operator=(const SafeTransaction&) = delete;

    // Packs and posts the message (borrowed); true when the exchange runs.
    // A send while one runs abandons the running one first.
    virtual bool send(const VqSafeRequest& message) = 0;
    // Abandons the exchange; the client hears nothing more of it.
    virtual void cancel() = 0;

protected:
    // Opens the reply bytes into the client's message and tells the client.
    void deliver(const QByteArray& body);
    void fail();

    SafeTransactionClient* m_client;
};
