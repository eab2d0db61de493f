#pragma once
#include "foundation/thread/ReentryThreadCmd.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace platform {
class RunLoop;
}

// The inbox of synchronous commands of one thread. A thread that waits for an
// answer (reentryHandleCommand) keeps running the commands that the thread it
// waits for sends back, so two threads can call each other synchronously
// without deadlock. Each pass of the wait lasts at most one second.
//
// On a thread with a platform::RunLoop the wait also serves that loop's posted
// calls and due timers (the thread's one inbox stays live while it waits).
class ReentryThreadHelper {
public:
    // Runs a call on the helper's thread without waiting (its loop's post).
    using Performer = std::function<void(std::function<void()>)>;

    ReentryThreadHelper(Performer performOnThread, IReentryDelegate* delegate);
    ~ReentryThreadHelper();
    ReentryThreadHelper(const ReentryThreadHelper&) = delete;
    ReentryThreadHelper& operator=(const ReentryThreadHelper&) = delete;

    // The calling thread's helper: the main thread's (owned by the shell-thread
    // bridge), the helper of a ReentryThread, or null on any other thread.
    static ReentryThreadHelper* currentThreadReentryHelper();
    // Binds the calling thread to a helper (ReentryThread bodies do this).
    static void setCurrentThreadHelper(ReentryThreadHelper* helper);
    // The helper whose wait the calling thread uses: its own one, or on a
    // thread without one a private helper of that thread that serves nothing
    // but its own answers (sends from such a thread still take the paths of
    // a helper-less sender).
    static ReentryThreadHelper& waiterForCurrentThread();
    // Runs the call on `receiver`'s thread and waits for it through the
    // calling thread's wait. Inline when the caller is the receiver's thread
    // is the caller's business; this always crosses. False when the answer
    // never came because `receiverGone` turned true first (the receiving
    // thread ended): the call is then abandoned and never runs.
    static bool callAndWait(ReentryThreadHelper* receiver, std::function<void()> call,
                            const std::function<bool()>& receiverGone = {});

    // Serves the loop's calls and timers during waits; call on the helper's thread.
    void attachRunLoop(platform::RunLoop* loop);
    // For a thread whose inbox is not a platform::RunLoop (the engine thread's
    // Qt loop): drains that inbox, in order, during waits.
    void setInboxServer(std::function<void()> serve);
    // Wakes a wait of this helper's thread so it serves its inbox now.
    void wake();

    // The one cross-thread wait of every thread; call on the helper's thread.
    // Until `done` is true it waits in passes of at most one second (ended at
    // once by wake() or a finished command) and after each pass calls
    // `eachPass` and serves the thread's inbox: the loop's calls and due
    // timers, the engine's inbox, or the commands queued on this helper.
    // `done` is checked under the helper's lock and must not call into the
    // helper; whoever makes it true from another thread calls wake() after.
    // On a thread with neither loop nor inbox server, only the queued
    // commands sent by `servedSender` run (any when null).
    void waitUntil(const std::function<bool()>& done, const std::function<void()>& eachPass = {},
                   ReentryThreadHelper* servedSender = nullptr);

    // Sent to the caller's own helper: posts the command to `receiver` and
    // waits until it is finished, serving this thread's queue meanwhile.
    // False when the command was abandoned (ReentryThreadCmd::abandon) while
    // it waited: the wait returns at once and the command is the receiver's.
    // False too once `receiverGone` answers true before the answer came; the
    // wait abandons the command then. `receiverGone` is checked under this
    // helper's lock; whoever makes it true calls wake() on the waiters.
    bool reentryHandleCommand(const ReentryThreadCmdPtr& command, ReentryThreadHelper* receiver,
                              const std::function<bool()>& receiverGone = {});

    // Queues a command on this helper and posts its run to the helper's thread
    // inbox, so it runs in the order of everything else sent to that thread.
    void postReentryCommand(const ReentryThreadCmdPtr& command);
    // Runs queued commands sent by `receiver` (any sender when null).
    void handleCurCommandWithReceiver(ReentryThreadHelper* receiver);
    // The commands queued now, by kind; on any thread.
    struct QueuedKinds {
        int stateQuestions = 0;
        int tilePaints = 0;
        int other = 0;
    };
    QueuedKinds queuedKinds() const;
    // On the helper's thread: runs the queued commands of one kind now, in
    // the order they came, ahead of their inbox entries (which then find
    // them gone).
    void handleQueuedOfKind(ReentryThreadCmd::Kind kind);
    // The wake-up performed on this helper's thread: resets the notify count.
    // Commands run from their own inbox entries, never ahead of them (but
    // for state questions that long engine work answers, handleQueuedOfKind).
    void post_handleCurCommandWithReceiver();
    // Re-sends the wake-up while commands wait, at most three times until the
    // thread next runs post_handleCurCommandWithReceiver.
    void notifyIfNeed();
    // Records a command as finished and wakes the waiting thread.
    void fininshProcessCmd(const ReentryThreadCmdPtr& command);

    // How long a wait watches for its answer before it sleeps on the condition.
    static constexpr std::chrono::microseconds kSpinLimit { 50 };

    // When this helper last began a command (steady clock, nanoseconds):
    // a thread may stay awake briefly after serving one, as the next often
    // follows at once.
    int64_t lastServedNs() const { return m_lastServedNs.load(std::memory_order_relaxed); }

    // For tests.
    int notifyCount() const;
    size_t queuedCount() const;
    int state() const;
    // state() while the thread is in waitUntil (not running a command it serves).
    static constexpr int kWaiting = 1;
    // Condition waits entered by waitUntil so far.
    uint64_t waitCount() const;

private:
    void runQueuedCommand(const ReentryThreadCmdPtr& command);
    void process(const ReentryThreadCmdPtr& command);

    Performer m_perform;
    IReentryDelegate* m_delegate;
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    std::deque<ReentryThreadCmdPtr> m_cmdToProcess;
    std::deque<ReentryThreadCmdPtr> m_cmdProcessed;
    int m_state = 0;
    int m_notifyCount = 0;
    bool m_signalled = false;
    uint64_t m_waitCount = 0;
    // Counts every signal (answer, command, wake), so a spinning wait sees one
    // without taking the mutex.
    std::atomic<uint32_t> m_wakes { 0 };
    std::atomic<int64_t> m_lastServedNs { 0 };
    platform::RunLoop* m_loop = nullptr;
    std::function<void()> m_inboxServer;
    int m_loopListener = 0;
};
