/*
 * Keeps bare pointers to ext transactions in a hash by id and routes each answer by its code;
 * transactions add themselves when built and leave when cancelled or destroyed.
 */
#include "net/ext/ExtTransactionQueue.h"
#include "foundation/base/StaticLocal.h"
#include "net/ext/ExtTransaction.h"

namespace {
StaticLocal<ExtTransactionQueue> g_queue;
}

ExtTransactionQueue& ExtTransactionQueue::instance()
{
    return g_queue.get();
}

bool ExtTransactionQueue::exists()
{
    return g_queue.exists();
}

void ExtTransactionQueue::add(ExtTransaction* transaction)
{
    m_transactions.insert(transaction->id(), transaction);
}

void ExtTransactionQueue::remove(ExtTransaction* transaction)
{
    const auto it = m_transactions.find(transaction->id());
    // Cancelling and destroying both come here, so a missing id is normal. An entry belonging to
    // another transaction stays.
    if (it != m_transactions.end() && it.value() == transaction)
        m_transactions.erase(it);
}

ExtTransaction* ExtTransactionQueue::find(int id) const
{
    return m_transactions.value(id, nullptr);
}

void ExtTransactionQueue::complete(const QByteArray& data, const QString& location, int code, int id)
{
    ExtTransaction* t = find(id);
    if (!t)
        return;
    if (code == 1)
        t->deliverImage(data);
    else if (code == 302)
        t->redirect(data, location);
    else
        t->deliverHtml(data);
}
