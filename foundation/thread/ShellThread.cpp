/*
 * Delivers command records to handlers on the main thread and settles who deletes each record.
 * Calls made on the main thread dispatch directly; other threads post to its run loop or wait
 * through a re-entry helper. Both ways end in one dispatch function, which looks the handler up in
 * a locked set at delivery time, so a handler that unregistered while the record travelled is not
 * called.
 */
#include "foundation/thread/ShellThread.h"

#include "foundation/thread/Command.h"
#include "foundation/thread/CoreThreadContext.h"
#include "foundation/thread/IThreadCmdHandler.h"
#include "platform/core/RunLoop.h"
#include "platform/core/ThreadUtil.h"

#include <cstdio>
#include <map>

ShellThreadHelper::ShellThreadHelper()
    : m_reentryHelper([](std::function<void()> call) { platform::RunLoop::main().post(std::move(call)); }, this)
{
    m_reentryHelper.attachRunLoop(&platform::RunLoop::main());
}

void ShellThreadHelper::sendMainThreadCommand(ShellCommand* record)
{
    auto command = std::make_shared<MainCommand>(record);
    if (platform::isMainThread()) {
        processCommand(command);
        return;
    }
    platform::RunLoop::main().post([this, command] { processCommand(command); });
}

bool ShellThreadHelper::sendSyncMainThreadCommand(ShellCommand* record)
{
    auto command = std::make_shared<MainCommand>(record);
    // Dispatched in place, since the main thread cannot wait for itself.
    if (platform::isMainThread()) {
        command->setHandled(ShellThread::instance().dispatchMainThreadCommand(record, true));
        return command->handled();
    }
    // A thread with its own helper waits on that and needs no core lock; only a thread without one
    // takes the lock below.
    if (ReentryThreadHelper* helper = ReentryThreadHelper::currentThreadReentryHelper()) {
        if (!helper->reentryHandleCommand(command, &m_reentryHelper))
            return false; // abandoned: record and payload are the bridge's now
        return command->handled();
    }
    CoreThreadContext& context = CoreThreadContext::instance();
    // Nothing has been sent yet at this point, so a failed lock leaves the record untouched with
    // the caller.
    if (!context.tryLock()) {
        std::fprintf(stderr, "    !!!!!!!!!!!! shell sync lock failed, command %d cancelled !!!!!!!!!!!!\n", int(record->type));
        return false;
    }
    // Still the one wait: the thread's private waiter collects the answer.
    ReentryThreadHelper::waiterForCurrentThread().reentryHandleCommand(command, &m_reentryHelper);
    context.unlock();
    return command->handled();
}

void ShellThreadHelper::processCommand(const std::shared_ptr<MainCommand>& command)
{
    ShellThread::instance().dispatchMainThreadCommand(command->mainThreadCmd(), false);
}

void ShellThreadHelper::processSyncCmd(const ReentryThreadCmdPtr& command)
{
    auto* mainCommand = dynamic_cast<MainCommand*>(command.get());
    if (!mainCommand || mainCommand->isAbandoned())
        return; // an abandoned record is not delivered; finishing it frees it
    // Stores the answer in the wrapper, where the sender reads it once its wait ends.
    mainCommand->setHandled(ShellThread::instance().dispatchMainThreadCommand(mainCommand->mainThreadCmd(), true));
}

ShellThread& ShellThread::instance()
{
    static ShellThread* bridge = new ShellThread; // lives to process exit
    return *bridge;
}

void ShellThread::performSync(std::function<void()> call)
{
    if (platform::isMainThread()) {
        call();
        return;
    }
    ReentryThreadHelper::callAndWait(reentryHelper(), std::move(call));
}

void ShellThread::registerHandler(IThreadCmdHandler* handler)
{
    if (!handler)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // A set keeps one entry however often a handler registers, so a single unregister removes it.
    m_liveHandlers.insert(handler);
}

void ShellThread::unregisterHandler(IThreadCmdHandler* handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_liveHandlers.erase(handler);
}

// The lock is released on return, so the answer stays true only because handlers are removed on
// the same thread that dispatches.
bool ShellThread::isRegistered(IThreadCmdHandler* handler) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return handler && m_liveHandlers.count(handler);
}

void ShellThread::post(ShellCommand* record)
{
    m_helper.sendMainThreadCommand(record);
}

bool ShellThread::sendSync(ShellCommand* record)
{
    return m_helper.sendSyncMainThreadCommand(record);
}

// The result says whether a live handler got the record, not what handle() answered. When handle()
// returns true the record is deleted here, unless a synchronous sender set the flag: with flags 1,
// 1 & 1 is non-zero and the record survives. When it returns false the record is left alone.
bool ShellThread::dispatchMainThreadCommand(ShellCommand* record, bool synchronous)
{
    IThreadCmdHandler* handler = record->handler;
    if (handler && isRegistered(handler)) {
        const bool senderKeeps = synchronous && (record->flags & ShellCommand::SenderKeepsRecord);
        if (handler->handle(record) && !senderKeeps) {
            // The sender's shared pointer keeps the wrapper alive longer than the record; without
            // this, released() could delete the record a second time.
            if (synchronous && record->wrapper)
                record->wrapper->detachRecord();
            delete record;
        }
        return true;
    }
    if (synchronous)
        return false; // the waiting sender still owns record and payload
    delete record;
    return false;
}

// Clears the pointer before deleting, so a repeated call, or one after detachRecord(), deletes
// null and does nothing.
void MainCommand::released()
{
    ShellCommand* record = m_mainCmd;
    m_mainCmd = nullptr;
    delete record;
}
