#pragma once
#include "foundation/thread/Command.h"
#include "foundation/thread/EngineInbox.h"
#include "foundation/thread/ReentryThread.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

// The engine thread. It creates the process's one QApplication (with
// QT_QPA_PLATFORM=offscreen unless set) and runs Qt's event loop; every call
// posted to its inbox (EngineInbox) runs in FIFO order.
// Engine commands go through EngineCommandQueue, not directly to this class.
class WebCoreWorkerThread : public ReentryThread {
public:
    // The engine thread, created and started (handshake included) on first call.
    static WebCoreWorkerThread* globalWebCoreThread();

    WebCoreWorkerThread();

    // Starts the thread, runs initWebCore on it and sends command 0
    // synchronously. Does nothing when the thread already runs.
    void start() override;
    // Ends Qt's loop on the engine thread and waits for it through the
    // caller's re-entrant wait, so an engine inside a synchronous call to the
    // caller finishes it first. Used at exit; not from the engine thread.
    void stop() override;
    // stop() that gives up when the thread has not ended within `seconds` of
    // real time (a page's script may hold it for ever): false then, and the
    // thread is left running; the caller ends the process without the
    // engine-side teardown that would need it.
    bool stopFor(double seconds);
    bool isStopped() const { return m_stopped.load(); }
    ReentryThreadHelper* reentryHelper() { return getReentryHelper(); }

    // The three sends; see EngineCommandQueue for who owns what.
    void sendCommand(EngineCommand* record);
    bool sendSyncCommand(EngineCommand* record);
    // sendSyncCommand with the bound of performSyncFor: false when the engine
    // did not take the command up in time; it then never runs and the sender
    // keeps the payload. Bounded on the main thread only (its loop's timers
    // watch the wait); elsewhere as sendSyncCommand.
    bool sendSyncCommandFor(EngineCommand* record, double seconds);
    void sendSyncCriticalCommand(EngineCommand* record);

    // Engine-thread entries.
    void processCommand(const std::shared_ptr<Command>& command);
    void processSyncCmd(const ReentryThreadCmdPtr& command) override;

    // Perform-on-thread primitives. performOnThread posts without waiting.
    void performOnThread(std::function<void()> call) override;
    // Runs the call on the engine thread and waits for it through the calling
    // thread's re-entrant wait (geometry and paint calls of the shell). Inline
    // on the engine thread. False, at once and without running the call, once
    // the thread is stopping or has stopped: the caller keeps its "no answer".
    bool performSync(std::function<void()> call);
    // The thread takes synchronous calls: started and not asked to stop.
    bool acceptsCalls() const { return !m_stopping.load() && !m_stopped.load(); }
    // A question of the main thread that must not wait for ever: a page's
    // script may hold the engine. The call runs only when the engine takes it
    // up within `seconds` (on the clock; the main loop's timers watch it);
    // otherwise it never runs and the answer is false, so the caller keeps its
    // fallback. While an earlier question that was given up is still not
    // taken up, the answer is false at once. A call the engine has begun is
    // waited for: it must not run page script. Inline on the engine thread.
    // `kind` tells long engine work what waits (a state question may be
    // served between its steps).
    bool performSyncFor(std::function<void()> call, double seconds, ReentryThreadCmd::Kind kind = ReentryThreadCmd::Kind::Work);
    // performSyncFor for a call that runs script in the page (a snippet of
    // ours, which the page can hook to hold it): given up after `seconds`
    // also once the engine has begun it. The call may then still finish on
    // the engine later, so it writes only into what it keeps alive itself
    // (shared state), never into the caller's stack.
    bool performSyncWithin(std::function<void()> call, double seconds);
    // Engine thread: what waits for the engine now. `other` is every post
    // and synchronous call but state questions and tile paints.
    struct WaitingWork {
        bool other = false;
        bool stateQuestions = false;
        bool tilePaints = false;
    };
    WaitingWork waitingWork() const;
    // Engine thread, from long work between its steps: answers the waiting
    // state questions now (they read state only), so the thread that asked
    // is not held until the work yields.
    void serveStateQuestions();
    void performReentryPost(std::function<void()> call) override;
    // performSync for a thread that may stop waiting (a render thread asked
    // to end): once `stopWaiting` answers true before the engine took the
    // call up, the call never runs and the answer is false. Checked at least
    // once a second and whenever the waiting thread's helper is woken.
    bool performSyncUnless(std::function<void()> call, std::function<bool()> stopWaiting,
                           ReentryThreadCmd::Kind kind = ReentryThreadCmd::Kind::Work);

protected:
    void main() override;

private:
    void initWebCore();
    void stopInternal();
    void processRecord(EngineCommand* record);
    // A posted record: run, then freed with what it still owns.
    void processPosted(EngineCommand* record);
    void deliver(std::function<void()> call);
    // Before the event loop blocks: serves posts that arrive within a short
    // window after a synchronous call, spinning instead of sleeping.
    void serveBurstBeforeBlocking();

    static constexpr std::chrono::microseconds kBurstWindow { 50 };

    std::atomic<bool> m_stopped { true };
    // Set when stop() begins: calls made while the thread winds down get no answer.
    std::atomic<bool> m_stopping { false };
    // A bounded stop gave up: later stops give up at once.
    std::atomic<bool> m_stopGivenUp { false };
    EngineInbox m_inbox;
    bool performBounded(std::function<void()> call, double seconds, bool evenOnceBegun,
                        ReentryThreadCmd::Kind kind = ReentryThreadCmd::Kind::Work);
    // Set when the engine reaches the last question given up (main thread reads).
    std::shared_ptr<std::atomic<bool>> m_lastGivenUpReached;
};
