#pragma once
#include "net/transaction/ITransactionObserver.h"
#include "net/transaction/ResourceRequest.h"

// One load served on the engine thread for one observer. The owner starts it,
// may cancel it, and gives it up with release(); it never deletes it: release
// clears the observer at once and the transaction deletes itself on a later
// run-loop turn. No event ever comes from inside start, cancel or release.
class BaseTransaction {
public:
    BaseTransaction();
    BaseTransaction(const ResourceRequest& request, ITransactionObserver* observer);
    // With an id drawn earlier from nextId().
    explicit BaseTransaction(int id);
    BaseTransaction(const BaseTransaction&) = delete;
    BaseTransaction& operator=(const BaseTransaction&) = delete;

    // 0 when started.
    virtual int start() = 0;
    virtual void cancel() = 0;
    virtual void release() = 0;

    const ResourceRequest& request() const { return m_request; }
    ITransactionObserver* observer() const { return m_observer; }
    // A process-wide counter, never reused; -1 stands for none elsewhere.
    int id() const { return m_id; }
    // Draws the next id of that counter; any thread.
    static int nextId();

protected:
    // Only the transaction's own delete timer deletes it.
    virtual ~BaseTransaction() = default;

    ResourceRequest m_request;
    ITransactionObserver* m_observer = nullptr;

private:
    int m_id;
};
