#pragma once

class ResourceError;
class VqSafeMessage;

// The requester of one safety exchange. Exactly one of onResponse or
// onFailure follows a send that answered true, unless the transaction is
// cancelled or deleted first.
class SafeTransactionClient {
public:
    virtual ~SafeTransactionClient() = default;
    // Where the reply is parsed into; owned by the client.
    virtual VqSafeMessage* responseMessage() = 0;
    // The reply was parsed into responseMessage().
    virtual void onResponse() = 0;
    // The exchange failed or the reply did not unpack.
    virtual void onFailure(const ResourceError& error) = 0;
};
