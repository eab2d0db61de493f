/*
 * Counts running transactions as the registered ones less those waiting, and hands a freed place
 * to one waiter in no set order.
 */
#include "net/transaction/TransactionQueue.h"
#include "foundation/base/StaticLocal.h"

namespace {
StaticLocal<TransactionQueue> s_queue;
}

TransactionQueue& TransactionQueue::instance()
{
    return s_queue.get();
}

bool TransactionQueue::add(BaseTransaction* t)
{
    m_registered.insert(t);
    // t is already counted here: with a limit of 8, the eighth sees 8 and runs, the ninth sees 9
    // and waits.
    if (m_maxRunning >= running())
        return true;
    m_waiting.insert(t);
    return false;
}

BaseTransaction* TransactionQueue::finished(BaseTransaction* t)
{
    m_registered.remove(t);
    m_waiting.remove(t);
    if (m_waiting.isEmpty() || running() >= m_maxRunning)
        return nullptr;
    auto it = m_waiting.begin();
    BaseTransaction* next = *it;
    m_waiting.erase(it);
    return next;
}
