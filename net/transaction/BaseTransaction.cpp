#include "net/transaction/BaseTransaction.h"
#include <atomic>
#include <cstdint>

int BaseTransaction::nextId()
{
    // Drawn on the engine thread and, for shell-road starts, on the main thread.
    static std::atomic<int> counter { 0 };
    int current = counter.load();
    int id;
    do {
        id = current == INT32_MAX ? 1 : current + 1; // wrapped: skip -1 and 0, which mean none
    } while (!counter.compare_exchange_weak(current, id));
    return id;
}

BaseTransaction::BaseTransaction()
    : m_id(nextId())
{
}

BaseTransaction::BaseTransaction(int id)
    : m_id(id)
{
}

BaseTransaction::BaseTransaction(const ResourceRequest& request, ITransactionObserver* observer)
    : m_request(request)
    , m_observer(observer)
    , m_id(nextId())
{
}
