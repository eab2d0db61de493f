#pragma once

struct ShellCommand;

// Receiver of commands that engine-side code posts to the main thread.
class IThreadCmdHandler {
public:
    virtual ~IThreadCmdHandler() = default;
    // True: the bridge deletes the record after the call. False: the receiver
    // keeps the record and deletes it itself. The payload is the receiver's.
    virtual bool handle(ShellCommand* command) = 0;
};
