/*
 * Fails the load when the work timer fires, if an observer remains.
 */
#include "net/transaction/ErrorTransaction.h"

void ErrorTransaction::workTimerFired()
{
    if (m_observer)
        m_observer->didFail(ResourceError());
}
