#pragma once

class UpgradeTask;

// Who hears the results of the upgrade checks; main thread.
class IUpgradeListener {
public:
    virtual ~IUpgradeListener() = default;
    // Status 1: a newer version is offered; 2: a reply without one; 4: the
    // check failed. True when the listener took the task (it may read the
    // task's reply and automatic flag during the call).
    virtual bool onUpgradeResult(UpgradeTask* task, int status) = 0;
};
