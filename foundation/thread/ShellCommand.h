#pragma once
#include "foundation/thread/ReentryThreadCmd.h"

#include <cstdint>

class IThreadCmdHandler;
class MainCommand;

// A command for the main thread, allocated with new by the poster.
struct ShellCommand {
    int32_t type = 0;                     // meaningful to the receiver (window command ids)
    IThreadCmdHandler* handler = nullptr; // the receiver
    void* payload = nullptr;              // the receiver's once delivered
    MainCommand* wrapper = nullptr;       // set while the record travels
};

// Carries a ShellCommand to the main thread; does not own it.
class MainCommand : public ReentryThreadCmd {
public:
    explicit MainCommand(ShellCommand* record)
        : m_mainCmd(record)
    {
        record->wrapper = this;
    }
    ShellCommand* mainThreadCmd() const { return m_mainCmd; }
    void* cmd() const override { return m_mainCmd; }

    // Whether a live handler received the record (read by a synchronous sender).
    bool handled() const { return m_handled; }
    void setHandled(bool handled) { m_handled = handled; }

private:
    ShellCommand* m_mainCmd;
    bool m_handled = false;
};
