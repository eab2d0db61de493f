#include "net/transaction/HttpTransactionSlot.h"
#include "net/transaction/ErrorTransaction.h"

BaseTransaction* createHttpTransaction(const ResourceRequest& request, ITransactionObserver* observer)
{
    return new ErrorTransaction(request, observer);
}
