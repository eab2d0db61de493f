#pragma once
#include "net/transaction/ResourceError.h"
#include "net/transaction/ResourceRequest.h"
#include "net/transaction/ResourceResponse.h"

class ResourceHandle;

// Receiver of one handle's load: in the engine binding, the network reply.
class ResourceHandleClient {
public:
    virtual void willSendRequest(ResourceHandle* handle, ResourceRequest& newRequest, const ResourceResponse& redirectResponse) = 0;
    virtual void didReceiveResponse(ResourceHandle* handle, const ResourceResponse& response) = 0;
    virtual void didReceiveData(ResourceHandle* handle, const char* bytes, int length, int receivedLength) = 0;
    virtual void didFinishLoading(ResourceHandle* handle, double finishTime) = 0;
    // Progress of one piece, before its data.
    virtual void didReceiveDataLength(ResourceHandle* handle, int length) = 0;
    virtual void didFail(ResourceHandle* handle, const ResourceError& error) = 0;

protected:
    ~ResourceHandleClient() = default;
};
