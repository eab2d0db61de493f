/*
 * Answers each call with a new HttpTransaction, returned as a raw pointer.
 */
#include "net/transaction/HttpTransactionSlot.h"
#include "net/http/HttpTransaction.h"

BaseTransaction* createHttpTransaction(const ResourceRequest& request, ITransactionObserver* observer)
{
    return new VqNet::HttpTransaction(request, observer);
}
