#pragma once

// Receiver of the start-up handler's result.
class IInitResultHandler {
public:
    virtual ~IInitResultHandler() = default;
    virtual void onInitSucceeded() = 0;
    virtual void onInitFailed() = 0;
};
