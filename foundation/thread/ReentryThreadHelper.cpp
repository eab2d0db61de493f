/*
 * Implements synchronous calls between threads that may call back into each other. A sender queues
 * its command on the receiver's helper and blocks in waitUntil() on its own; the receiver takes
 * the command from m_cmdToProcess and runs it, and finished() puts it into the sender's
 * m_cmdProcessed, which ends the wait. A command is started by its inbox entry or by a call that
 * drains the queue, whichever comes first; removing it under m_mutex keeps the other from running
 * it too. The mutex is not held while commands run or posts are made.
 */
#include "foundation/thread/ReentryThreadHelper.h"

#include "foundation/thread/ShellThread.h"
#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SpinWait.h"
#include "platform/core/ThreadUtil.h"

#include <algorithm>
#include <chrono>

namespace {
thread_local ReentryThreadHelper* t_helper = nullptr;
}

ReentryThreadCmd::ReentryThreadCmd()
    : m_sender(ReentryThreadHelper::currentThreadReentryHelper())
{
}

void ReentryThreadCmd::finished()
{
    int expected = Pending;
    // The exchange settles the race with abandon(): one of the two moves the state away from
    // Pending. On failure `expected` holds the state found, so a repeated finished() sees Finished
    // and does nothing.
    if (m_state.compare_exchange_strong(expected, Finished)) {
        if (m_sender)
            m_sender->fininshProcessCmd(shared_from_this());
        return;
    }
    if (expected == Abandoned) {
        // Once: the receiver let go of a command its sender stopped waiting for.
        std::shared_ptr<ReentryThreadCmd> self = std::move(m_self);
        if (self)
            released();
    }
}

bool ReentryThreadCmd::abandon()
{
    std::shared_ptr<ReentryThreadCmd> self = shared_from_this();
    int expected = Pending;
    // Fails for a command that is finished or already abandoned, so a second abandon() changes
    // nothing.
    if (!m_state.compare_exchange_strong(expected, Abandoned))
        return false;
    // The command now owns itself; finished() breaks this cycle by moving the reference out.
    m_self = std::move(self);
    if (m_sender)
        m_sender->wake();
    return true;
}

ReentryThreadHelper::ReentryThreadHelper(Performer performOnThread, IReentryDelegate* delegate)
    : m_perform(std::move(performOnThread))
    , m_delegate(delegate)
{
}

ReentryThreadHelper::~ReentryThreadHelper()
{
    if (m_loop && m_loopListener)
        m_loop->removeWakeListener(m_loopListener);
}

ReentryThreadHelper* ReentryThreadHelper::currentThreadReentryHelper()
{
    // The process's main thread gets the bridge's helper here, whatever t_helper holds.
    if (platform::isMainThread())
        return ShellThread::instance().reentryHelper();
    return t_helper;
}

void ReentryThreadHelper::setCurrentThreadHelper(ReentryThreadHelper* helper)
{
    t_helper = helper;
}

ReentryThreadHelper& ReentryThreadHelper::waiterForCurrentThread()
{
    if (ReentryThreadHelper* own = currentThreadReentryHelper())
        return *own;
    // Nobody posts to it: it only collects the answers of this thread's sends.
    thread_local ReentryThreadHelper waiter([](std::function<void()>) { }, nullptr);
    return waiter;
}

bool ReentryThreadHelper::callAndWait(ReentryThreadHelper* receiver, std::function<void()> call,
                                      const std::function<bool()>& receiverGone)
{
    return waiterForCurrentThread().reentryHandleCommand(std::make_shared<FunctionCmd>(std::move(call)), receiver, receiverGone);
}

void ReentryThreadHelper::attachRunLoop(platform::RunLoop* loop)
{
    if (m_loop == loop)
        return;
    // The old loop's listener goes first, as it captures this helper and would go on waking it.
    if (m_loop && m_loopListener)
        m_loop->removeWakeListener(m_loopListener);
    m_loop = loop;
    m_loopListener = loop ? loop->addWakeListener([this] { wake(); }) : 0;
}

void ReentryThreadHelper::setInboxServer(std::function<void()> serve)
{
    m_inboxServer = std::move(serve);
}

void ReentryThreadHelper::wake()
{
    // Notified under the lock: a waiter that returns may end its thread, and
    // with it a thread's private helper, as soon as the lock is free.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_signalled = true; // kept until the next wait consumes it
    m_wakes.fetch_add(1, std::memory_order_release);
    m_cond.notify_all();
}

void ReentryThreadHelper::postReentryCommand(const ReentryThreadCmdPtr& command)
{
    int state;
    {
        // Queue, flag and counter change together under the lock, so a wait about to sleep sees
        // the command or the signal.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cmdToProcess.push_back(command);
        state = m_state;
        m_signalled = true;
        m_wakes.fetch_add(1, std::memory_order_release);
    }
    // Done after unlocking, since runQueuedCommand() takes the same mutex. The captured pointer
    // keeps the command alive until its inbox entry has run, even if a wait serves it earlier.
    m_perform([this, command] { runQueuedCommand(command); });
    // 1 is kWaiting. In state 0 there is no sleeper to notify; m_signalled stays set and keeps the
    // next wait from sleeping.
    if (state == 1)
        m_cond.notify_all();
}

void ReentryThreadHelper::runQueuedCommand(const ReentryThreadCmdPtr& command)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // An entry that runs shows the thread is working through its inbox, so notifyIfNeed() may
        // send wake-ups again.
        m_notifyCount = 0;
        auto it = std::find(m_cmdToProcess.begin(), m_cmdToProcess.end(), command);
        if (it == m_cmdToProcess.end())
            return; // already served by a wait on this thread
        m_cmdToProcess.erase(it);
    }
    process(command);
}

void ReentryThreadHelper::process(const ReentryThreadCmdPtr& command)
{
    m_lastServedNs.store(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count(),
        std::memory_order_relaxed);
    int saved;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Commands nest: a wait in state 1 serves a command in state 0, and that command may wait
        // itself, ending in state 0. Restoring the saved 1 gives the outer wait its state back.
        saved = m_state;
        m_state = 0;
    }
    if (auto* call = dynamic_cast<FunctionCmd*>(command.get())) {
        // Its sender stopped waiting: what the call refers to may be gone.
        if (!call->isAbandoned())
            call->run();
    }
    else if (m_delegate)
        m_delegate->processSyncCmd(command);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state = saved;
    }
    // Read after the command has run, so the receiver may choose a late answer while handling it;
    // it must then call finished() itself.
    if (!command->asyncResponse())
        command->finished();
}

void ReentryThreadHelper::waitUntil(const std::function<bool()>& done, const std::function<void()>& eachPass,
                                    ReentryThreadHelper* servedSender)
{
    // Each pass spins briefly, sleeps if needed, checks `done`, then serves the inbox with the
    // lock free. Work served in a pass can make `done` true, which the next pass notices before
    // sleeping.
    while (true) {
        bool hasQueued;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_state = kWaiting;
            if (!done() && !m_signalled) {
                // The other side usually answers (or calls back) within
                // microseconds: watch for it briefly before falling asleep.
                // Any signal ends the spin, so this thread's inbox stays live.
                const uint32_t seen = m_wakes.load(std::memory_order_acquire);
                lock.unlock();
                platform::spinUntil([&] { return m_wakes.load(std::memory_order_acquire) != seen; }, kSpinLimit);
                lock.lock();
            }
            // Checked again because the answer may have come while the lock was free for the spin.
            if (!done()) {
                auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
                if (m_loop) {
                    // Wake for the next timer of the thread's loop too.
                    double next = m_loop->nextFireTime() - platform::Clock::monotonic();
                    // A timer due in 0.2 seconds shortens the pass to 0.2; one overdue by 0.1
                    // gives max(-0.1, 0) = 0, so the pass does not sleep. With the test clock the
                    // one-second limit stands.
                    if (next < 1.0 && !platform::Clock::isTestClock())
                        deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(std::max(next, 0.0)));
                }
                ++m_waitCount;
                // Returns at once if a signal came earlier, for example during the spin. Clearing
                // the flag afterwards consumes it, so the next pass can sleep.
                m_cond.wait_until(lock, deadline, [&] { return m_signalled || done(); });
                m_signalled = false;
            }
            // Checked before serving, so a finished wait returns without starting further inbox
            // work.
            if (done()) {
                m_state = 0;
                return;
            }
            hasQueued = !m_cmdToProcess.empty();
        }
        if (eachPass)
            eachPass();
        // Commands sent back to this thread run from its inbox, in the order
        // they were sent together with its other calls.
        if (m_inboxServer)
            m_inboxServer();
        else if (m_loop)
            m_loop->serveOnce();
        else if (hasQueued)
            handleCurCommandWithReceiver(servedSender);
    }
}

bool ReentryThreadHelper::reentryHandleCommand(const ReentryThreadCmdPtr& command, ReentryThreadHelper* receiver,
                                               const std::function<bool()>& receiverGone)
{
    command->setSender(this); // the answer comes back to the helper that waits
    receiver->postReentryCommand(command);
    // Reads m_cmdProcessed without locking because waitUntil() calls it with m_mutex held; taking
    // the lock here would deadlock.
    auto answered = [&] { return std::find(m_cmdProcessed.begin(), m_cmdProcessed.end(), command) != m_cmdProcessed.end(); };
    // An abandoned command is never answered here: the wait ends at once.
    // Nested calls between the same two threads complete in order.
    waitUntil([&] { return answered() || command->isAbandoned() || (receiverGone && receiverGone()); },
        [receiver] { receiver->notifyIfNeed(); }, receiver);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // An answer counts even if the receiver ended as well: the command did run, so the result
        // is true. Removing it keeps the list to answers not yet collected.
        auto it = std::find(m_cmdProcessed.begin(), m_cmdProcessed.end(), command);
        if (it != m_cmdProcessed.end()) {
            m_cmdProcessed.erase(it);
            return true;
        }
    }
    // No answer will come: the command must not run later on a stack that is gone.
    command->abandon();
    return false;
}

void ReentryThreadHelper::handleCurCommandWithReceiver(ReentryThreadHelper* receiver)
{
    while (true) {
        ReentryThreadCmdPtr command;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The search restarts from the front for each command, since the one just run may have
            // changed the queue. Commands from other senders are skipped and keep their order.
            auto it = std::find_if(m_cmdToProcess.begin(), m_cmdToProcess.end(), [&](const ReentryThreadCmdPtr& c) {
                return !receiver || c->sender() == receiver;
            });
            if (it == m_cmdToProcess.end())
                return;
            command = *it;
            m_cmdToProcess.erase(it);
        }
        process(command);
    }
}

// Counts under the lock, so the three numbers belong to one moment; commands may come or go as
// soon as it returns.
ReentryThreadHelper::QueuedKinds ReentryThreadHelper::queuedKinds() const
{
    QueuedKinds out;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const ReentryThreadCmdPtr& c : m_cmdToProcess) {
        switch (c->kind()) {
        case ReentryThreadCmd::Kind::StateQuestion: ++out.stateQuestions; break;
        case ReentryThreadCmd::Kind::TilePaint: ++out.tilePaints; break;
        case ReentryThreadCmd::Kind::Work: ++out.other; break;
        }
    }
    return out;
}

void ReentryThreadHelper::handleQueuedOfKind(ReentryThreadCmd::Kind kind)
{
    while (true) {
        ReentryThreadCmdPtr command;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto it = std::find_if(m_cmdToProcess.begin(), m_cmdToProcess.end(), [&](const ReentryThreadCmdPtr& c) { return c->kind() == kind; });
            if (it == m_cmdToProcess.end())
                return;
            command = *it;
            m_cmdToProcess.erase(it);
        }
        // Run unlocked, so the command may post or wait through this helper. Its inbox entry later
        // finds it gone from the queue and returns.
        process(command);
    }
}

void ReentryThreadHelper::post_handleCurCommandWithReceiver()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_notifyCount = 0;
}

void ReentryThreadHelper::notifyIfNeed()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Waits call this on each pass, so the limit keeps a busy receiver's inbox from filling:
        // three wake-ups go out, the fourth pass sends none until the receiver's thread resets the
        // count.
        if (m_cmdToProcess.empty() || m_notifyCount >= 3)
            return;
        ++m_notifyCount;
    }
    m_perform([this] { post_handleCurCommandWithReceiver(); });
}

void ReentryThreadHelper::fininshProcessCmd(const ReentryThreadCmdPtr& command)
{
    // Notified under the lock, as in wake().
    std::lock_guard<std::mutex> lock(m_mutex);
    // Kept in a list because nested waits share this helper; each looks for its own command and
    // leaves the other answers in place.
    m_cmdProcessed.push_back(command);
    m_signalled = true;
    m_wakes.fetch_add(1, std::memory_order_release);
    m_cond.notify_all();
}

int ReentryThreadHelper::notifyCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_notifyCount;
}

size_t ReentryThreadHelper::queuedCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cmdToProcess.size();
}

uint64_t ReentryThreadHelper::waitCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waitCount;
}

int ReentryThreadHelper::state() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Reads 0 while a served command runs, even if the thread is inside an outer wait, because
    // process() lowers the state for that time.
    return m_state;
}
