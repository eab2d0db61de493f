#pragma once
#include <QString>

// Told when a queued body write for an address could not be completed.
class IFileObserver {
public:
    virtual ~IFileObserver() = default;
    virtual void fileWriteFailed(const QString& url) = 0;
};
