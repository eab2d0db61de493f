#pragma once

// Listener of the dispatcher's outcome (the start-up handler).
class DispatcherListener {
public:
    virtual ~DispatcherListener() = default;
    // A reply was applied and it named a user-data server.
    virtual void onDispatchSucceeded() = 0;
    // All addresses failed, or the reply named no user-data server.
    virtual void onDispatchFailed() = 0;
};
