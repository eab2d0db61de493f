#include "net/transaction/BaseTransaction.h"
#include <atomic>

namespace {
int nextTransactionId()
{
    // Engine thread only in practice; atomic so a stray caller cannot tear it.
    static std::atomic<int> counter { 0 };
    int id = ++counter;
    if (id <= 0) { // wrapped: skip -1 and 0, which mean none
        counter = 1;
        id = 1;
    }
    return id;
}
}

BaseTransaction::BaseTransaction()
    : m_id(nextTransactionId())
{
}

BaseTransaction::BaseTransaction(const ResourceRequest& request, ITransactionObserver* observer)
    : m_request(request)
    , m_observer(observer)
    , m_id(nextTransactionId())
{
}
