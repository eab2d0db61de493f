#pragma once
#include "net/transaction/ResourceError.h"
#include "net/transaction/ResourceRequest.h"
#include "net/transaction/ResourceResponse.h"
#include <cstdint>
#include <functional>

// Receiver of one transaction's events, always on the engine thread and never
// from inside the transaction's start, cancel or release. Order per
// transaction: redirects, one response, data pieces, then one finish or one
// failure. Owners never delete an observer through this interface.
class ITransactionObserver {
public:
    // A redirect is about to be followed; the observer may change newRequest.
    virtual void willSendRequest(ResourceRequest& newRequest, const ResourceResponse& redirectResponse) = 0;
    virtual void didReceiveResponse(const ResourceResponse& response) = 0;
    virtual void didReceiveData(const char* bytes, int32_t length, int32_t receivedLength) = 0;
    // Progress: a piece of this length arrived (sent just before its data).
    virtual void didReceiveDataLength(int32_t length) = 0;
    virtual void didFinishLoading() = 0;
    // May follow a response and data (error pages).
    virtual void didFail(const ResourceError& error) = 0;
    virtual void didReportProgress(int32_t kind, int32_t value1, int32_t value2, int32_t total, int32_t done) = 0;
    // The transaction is being destroyed; forget the pointer to it.
    virtual void transactionGone() = 0;
    // A delivery in several turns asks before its next one: true when it
    // should wait (the document it feeds awaits its first layout); goOn is
    // then called once when it may go on.
    virtual bool holdsDelivery(std::function<void()> goOn)
    {
        (void)goOn;
        return false;
    }

protected:
    ~ITransactionObserver() = default;
};
