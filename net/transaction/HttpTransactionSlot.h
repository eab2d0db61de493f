#pragma once
#include "net/transaction/BaseTransaction.h"

// The factory's one place for http and https transactions (and the network
// fall-back of a cached file). Until the HTTP transaction exists it answers
// an ErrorTransaction, so such loads fail cleanly instead of hanging.
BaseTransaction* createHttpTransaction(const ResourceRequest& request, ITransactionObserver* observer);
