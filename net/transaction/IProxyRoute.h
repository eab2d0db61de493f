#pragma once

class QObject;
class ResourceHandle;

// The compression-proxy road of asynchronous loads, registered by the proxy
// transport. ResourceHandle::start asks it after its rewrite, refusal and
// parameter steps; a handle it took is cancelled through it too.
class IProxyRoute {
public:
    // Null until the proxy registers; engine thread only.
    static IProxyRoute* current();
    static void setCurrent(IProxyRoute* route);

    // Whether the load of the handle (in frame, null when none) goes
    // through the proxy.
    virtual bool takesLoad(const ResourceHandle& handle, QObject* frame) = 0;
    // Starts it; false when nothing could serve it.
    virtual bool load(ResourceHandle* handle, QObject* frame) = 0;
    // The handle is cancelled or destroyed: no callback may reach it after.
    virtual void cancelLoad(ResourceHandle* handle) = 0;
    // Every load of the frame (and its children) was stopped: what the road
    // still holds for them goes too.
    virtual void loadsStopped(QObject* frame) = 0;

protected:
    ~IProxyRoute() = default;
};
