#pragma once
#include "net/transaction/BaseTransaction.h"

// A new, unstarted transaction chosen by the request's scheme (compared
// without regard to case, exact length) and, for http and https, its cache
// policy. Never null. The caller starts it and gives it up with release().
BaseTransaction* createTransaction(const ResourceRequest& request, ITransactionObserver* observer);
