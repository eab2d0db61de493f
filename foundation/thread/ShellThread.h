#pragma once
#include "foundation/thread/ReentryThreadHelper.h"
#include "foundation/thread/ShellCommand.h"

#include <functional>
#include <memory>
#include <mutex>
#include <unordered_set>

class IThreadCmdHandler;

// The main thread's side of the bridge: the platform object that hops threads.
class ShellThreadHelper : public IReentryDelegate {
public:
    ShellThreadHelper();
    ReentryThreadHelper* reentryThreadHelper() { return &m_reentryHelper; }

    void sendMainThreadCommand(ShellCommand* record);
    bool sendSyncMainThreadCommand(ShellCommand* record);
    void processCommand(const std::shared_ptr<MainCommand>& command);
    void processSyncCmd(const ReentryThreadCmdPtr& command) override;

private:
    ReentryThreadHelper m_reentryHelper;
};

// The shell-thread bridge: commands from any thread to live IThreadCmdHandlers
// on the main thread. A command whose handler is gone is not delivered: an
// asynchronous one has its payload freed by its type's rule and its record
// deleted with its payload; a synchronous one is handed back to its sender as
// not handled.
class ShellThread {
public:
    static ShellThread& instance();

    // Main thread only.
    void registerHandler(IThreadCmdHandler* handler);
    void unregisterHandler(IThreadCmdHandler* handler);
    bool isRegistered(IThreadCmdHandler* handler) const;

    // Fire-and-forget; on the main thread the handler runs before post returns.
    void post(ShellCommand* record);
    // Waits until the handler has run (or completed later, see ReentryThreadCmd).
    // True when a live handler took it: the bridge then deleted the record if
    // handle() said so (never when the record's SenderKeepsRecord flag is
    // set), and the reply is in the payload. False when the handler was gone
    // or a helper-less sender could not take the core lock: record and
    // payload stay with the sender. False too when the sender abandoned the
    // wait (MainCommand::abandon through record->wrapper, from the sending
    // thread while it serves its inbox): record and payload are then the
    // bridge's, deleted once the shell finishes the command.
    bool sendSync(ShellCommand* record);

    ReentryThreadHelper* reentryHelper() { return m_helper.reentryThreadHelper(); }

    // Runs the call on the main thread and waits for it re-entrantly (the
    // calling thread keeps serving its own inbox); inline on the main thread.
    void performSync(std::function<void()> call);

    // Main thread: delivers the record or drops it. Answers whether it was delivered.
    bool dispatchMainThreadCommand(ShellCommand* record, bool synchronous = false);

private:
    ShellThread() = default;
    mutable std::mutex m_mutex; // the set is changed on the main thread; checked from tests
    std::unordered_set<IThreadCmdHandler*> m_liveHandlers;
    ShellThreadHelper m_helper;
};
