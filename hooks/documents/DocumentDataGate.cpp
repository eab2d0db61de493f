/*
 * Buffers a document's bytes and hands them on once the core context's flags are zero: push and
 * finish try at once, and a one-shot timer tries again.
 */
#include "hooks/documents/DocumentDataGate.h"

#include "foundation/thread/CoreThreadContext.h"

DocumentDataGate::DocumentDataGate(const QUrl& address, Deliver deliver)
    : m_deliver(std::move(deliver))
    , m_whole(address.toString() == QLatin1String("ext:lp:lp_navi"))
    , m_timer(this, &DocumentDataGate::recheck)
{
}

void DocumentDataGate::push(const QByteArray& bytes)
{
    if (m_finished)
        return;
    m_held += bytes;
    // A whole-page gate only collects here and waits for the end of the data.
    if (!m_whole)
        deliverIfFree();
}

void DocumentDataGate::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    deliverIfFree();
}

void DocumentDataGate::recheck(Timer<DocumentDataGate>*)
{
    deliverIfFree();
}

void DocumentDataGate::deliverIfFree()
{
    // With an empty buffer only a pending end goes on, so an empty document still gets its final
    // call.
    if (m_delivered || (m_held.isEmpty() && !m_finished))
        return;
    if (CoreThreadContext::instance().flags() != 0) {
        if (!m_timer.isActive())
            m_timer.startOneShot(kRecheckInterval);
        return;
    }
    m_timer.stop();
    const QByteArray bytes = m_held;
    m_held.clear();
    // Buffer and state are settled before the callback, so a call back into the gate can't deliver
    // the same bytes twice.
    m_delivered = m_finished;
    m_deliver(bytes, m_finished);
}

void DocumentDataGate::finishNow()
{
    if (m_delivered)
        return;
    m_finished = true;
    m_timer.stop();
    const QByteArray bytes = m_held;
    m_held.clear();
    m_delivered = true;
    m_deliver(bytes, true);
}
