#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>

namespace platform {

// The event loop of one thread: posted calls (FIFO, from any thread), one-shot
// and repeating timers, and delayed calls that can be cancelled by target and
// selector. Every public operation may be called from any thread; calls and
// timers always run on the loop's own thread, while it runs run(), runUntil()
// or serveOnce().
//
// Timers run on Clock::monotonic(). Under the test clock a timer becomes due
// only when Clock::advance() moves time past it; the advance wakes every loop.
//
// Timers behave as in "common modes": they also fire during re-entrant waits
// (runUntil() nested inside a call or timer of the same loop, and the waits of
// the thread's ReentryThreadHelper).
class RunLoop {
public:
    using Function = std::function<void()>;
    using TimerId = uint64_t;
    static constexpr double infinite = std::numeric_limits<double>::infinity();

    // The loop of the calling thread, created on first use. On the process's
    // main thread this is main().
    static RunLoop& current();
    // The main thread's loop; may be reached (to post) from any thread.
    static RunLoop& main();
    // Shared handle to the calling thread's loop, for holders that may outlive
    // the thread (a post to a finished thread's loop is kept, never run).
    static std::shared_ptr<RunLoop> currentShared();

    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // True on the thread this loop belongs to.
    bool isCurrent() const;

    // Queues a call; calls run in the order posted.
    void post(Function call);
    // Queues a call for the loop's outermost turn: it runs in posting order
    // with the other calls, but never while a call or timer of this loop is
    // running (not inside a re-entrant wait nested in one), so it comes after
    // the current event has been handled.
    void postDeferred(Function call);

    // A timer that fires after `delay` seconds and then, when `interval` > 0,
    // every `interval` seconds until cancelled. Returns its id (never 0).
    TimerId addTimer(double delay, double interval, Function call);
    TimerId addOneShot(double delay, Function call) { return addTimer(delay, 0, std::move(call)); }
    // Cancelling an unknown or fired one-shot id does nothing.
    void cancelTimer(TimerId id);

    // Delayed call matched by (target, selector), as a perform-after-delay.
    TimerId performAfter(const void* target, const std::string& selector, double delay, Function call);
    // Cancels the pending delayed calls of the target with that selector, or
    // all of the target's when the selector is empty.
    void cancelPerforms(const void* target, const std::string& selector = {});

    // Wakes the loop so that it re-checks its inbox, timers and wait condition.
    void wakeUp();

    // Runs until stop() is called (from any thread).
    void run();
    void stop();
    // Re-entrant wait: serves calls and timers until `done` is true or
    // `timeoutSeconds` of real time have passed. `done` is checked after each
    // call or timer and on every wakeUp(); whoever makes it true from another
    // thread calls wakeUp(). Returns the last value of `done`. Each pass runs
    // the calls queued when it began, then the due timers, so a steady stream
    // of posts never starves a timer.
    bool runUntil(const std::function<bool()>& done, double timeoutSeconds = infinite);
    // One pass without waiting: the calls queued right now, then the due
    // timers. Returns whether anything ran.
    bool serveOnce();
    // Fires the due timers only (for waits that must not run posted calls).
    bool fireDueTimers();
    // Monotonic fire time of the next timer, or `infinite`.
    double nextFireTime() const;

    // Called on every wakeUp(), post and timer change, so that a thread waiting
    // on another condition (a re-entrant wait) also wakes. Returns an id.
    int addWakeListener(Function listener);
    void removeWakeListener(int id);

    size_t pendingCalls() const;
    // Calls and timers of this loop running on its thread's stack right now.
    int depth() const { return m_depth; }

private:
    explicit RunLoop(pid_t owner);
    static std::shared_ptr<RunLoop> create(pid_t owner);
    struct Timer {
        double fireTime;
        double interval;
        Function call;
        const void* target = nullptr;
        std::string selector;
        bool firing = false;
    };
    struct Call {
        Function call;
        bool deferred;
    };
    TimerId addTimerLocked(double delay, double interval, Function call, const void* target, std::string selector);
    void enqueue(Function call, bool deferred);
    size_t runnableCallsLocked() const;
    bool runOneCall();
    bool fireOneTimer();
    bool servePass(const std::function<bool()>* done, bool* finished);
    bool fireDue(const std::function<bool()>* done, bool* finished);
    uint64_t wakeCount() const;
    void waitForWork(uint64_t seenWakes, double realDeadline);
    void notifyListeners();

    const pid_t m_owner;
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_stopFlag = false;
    std::deque<Call> m_calls;
    size_t m_deferredCount = 0;
    int m_depth = 0; // touched on the owning thread only
    std::map<TimerId, Timer> m_timers;
    TimerId m_nextTimer = 1;
    uint64_t m_wakeCount = 0;
    int m_nextListener = 1;
    std::map<int, Function> m_wakeListeners;
    int m_clockListener = 0;
};

} // namespace platform
