#pragma once
#include "foundation/thread/Payload.h"
#include "foundation/thread/ReentryThreadCmd.h"

#include <cstdint>
#include <memory>

class IThreadCmdHandler;
class MainCommand;

// A command for the main thread, allocated with new by the poster. What it
// carries is typed (a small value or a record) and goes with the record: an
// undelivered record frees it too.
struct ShellCommand {
    // Flag bit: a synchronous sender keeps the record (and its payload) and
    // deletes it after the send, whatever the handler answers.
    static constexpr uint8_t SenderKeepsRecord = 1;

    int32_t type = 0;                     // meaningful to the receiver (window command ids)
    IThreadCmdHandler* handler = nullptr; // the receiver
    intptr_t value = 0;
    std::unique_ptr<Payload> payload;
    uint8_t flags = 0;
    MainCommand* wrapper = nullptr;       // set while the record travels

    template<typename T>
    T* payloadAs() const { return ::payloadAs<T>(payload); }
};

// Carries a ShellCommand to the main thread; does not own it until its
// sender abandons it (see released()).
class MainCommand : public ReentryThreadCmd {
public:
    explicit MainCommand(ShellCommand* record)
        : m_mainCmd(record)
    {
        record->wrapper = this;
    }
    ShellCommand* mainThreadCmd() const { return m_mainCmd; }
    // The bridge deleted the record: nothing is left to release.
    void detachRecord() { m_mainCmd = nullptr; }

    // Whether a live handler received the record (read by a synchronous sender).
    bool handled() const { return m_handled; }
    void setHandled(bool handled) { m_handled = handled; }

protected:
    // An abandoned synchronous record is the bridge's once the shell lets go
    // of it: it is deleted with its payload.
    void released() override;

private:
    ShellCommand* m_mainCmd;
    bool m_handled = false;
};
