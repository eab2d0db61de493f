/*
 * Serves one thread's queue of posted calls and its timers, and sleeps when neither has work.
 * Posting and arming raise m_wakeCount under m_mutex and signal m_cond; runUntil() alternates
 * servePass() and waitForWork() until its test is met or time runs out. Each pass runs the calls
 * queued at its start, then the due timers, with the mutex free while callbacks run. A loop run
 * from inside a call or timer serves timers and plain calls but leaves deferred calls for the
 * outermost turn. Timers follow Clock, timeouts real time.
 */
#include "platform/core/RunLoop.h"

#include "platform/core/Clock.h"
#include "platform/core/ThreadUtil.h"

#include <chrono>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

SteadyTime realDeadlineAfter(double seconds)
{
    auto now = std::chrono::steady_clock::now();
    if (seconds >= 3.0e7) // about a year: treat as no deadline
        return SteadyTime::max();
    if (seconds <= 0)
        return now;
    return now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

double realSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

std::shared_ptr<RunLoop> RunLoop::create(pid_t owner)
{
    std::shared_ptr<RunLoop> loop(new RunLoop(owner));
    std::weak_ptr<RunLoop> weak = loop;
    // The listener holds the loop weakly: a strong pointer kept in Clock would keep the loop from
    // ever being destroyed, and its destructor is what removes the listener.
    loop->m_clockListener = Clock::addAdvanceListener([weak] {
        if (auto strong = weak.lock())
            strong->wakeUp();
    });
    return loop;
}

RunLoop::RunLoop(pid_t owner)
    : m_owner(owner)
{
}

RunLoop::~RunLoop()
{
    if (m_clockListener)
        Clock::removeAdvanceListener(m_clockListener);
}

RunLoop& RunLoop::main()
{
    // Lives to process exit: other threads may post to it late.
    static std::shared_ptr<RunLoop>* loop = new std::shared_ptr<RunLoop>(create(::getpid()));
    return **loop;
}

std::shared_ptr<RunLoop> RunLoop::currentShared()
{
    if (isMainThread()) {
        main();
        static std::shared_ptr<RunLoop> handle(&main(), [](RunLoop*) {});
        return handle;
    }
    thread_local std::shared_ptr<RunLoop> loop = create(currentThreadTid());
    return loop;
}

RunLoop& RunLoop::current()
{
    if (isMainThread())
        return main();
    return *currentShared();
}

bool RunLoop::isCurrent() const
{
    return currentThreadTid() == m_owner;
}

void RunLoop::post(Function call)
{
    enqueue(std::move(call), false);
}

void RunLoop::postDeferred(Function call)
{
    enqueue(std::move(call), true);
}

void RunLoop::enqueue(Function call, bool deferred)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(Call { std::move(call), deferred });
        if (deferred)
            ++m_deferredCount;
        ++m_wakeCount;
    }
    m_cond.notify_all();
    notifyListeners();
}

// m_mutex must be held. With three calls queued, one of them deferred, the outermost turn counts 3
// and a nested one 2.
size_t RunLoop::runnableCallsLocked() const
{
    // The depth is the owner's; only the owner serves, so reading it here is
    // reading its own value.
    return m_depth == 0 ? m_calls.size() : m_calls.size() - m_deferredCount;
}

// The caller holds m_mutex and signals after letting it go. Clock's own mutex may be taken inside
// this one, never the other way round: Clock::advance() calls wakeUp() with its mutex free.
RunLoop::TimerId RunLoop::addTimerLocked(double delay, double interval, Function call, const void* target, std::string selector)
{
    TimerId id = m_nextTimer++;
    Timer timer { Clock::monotonic() + (delay > 0 ? delay : 0), interval > 0 ? interval : 0, std::move(call), target, std::move(selector) };
    m_timers.emplace(id, std::move(timer));
    ++m_wakeCount;
    return id;
}

RunLoop::TimerId RunLoop::addTimer(double delay, double interval, Function call)
{
    TimerId id;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        id = addTimerLocked(delay, interval, std::move(call), nullptr, {});
    }
    m_cond.notify_all();
    notifyListeners();
    return id;
}

void RunLoop::cancelTimer(TimerId id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_timers.erase(id);
}

RunLoop::TimerId RunLoop::performAfter(const void* target, const std::string& selector, double delay, Function call)
{
    TimerId id;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        id = addTimerLocked(delay, 0, std::move(call), target, selector);
    }
    m_cond.notify_all();
    notifyListeners();
    return id;
}

void RunLoop::cancelPerforms(const void* target, const std::string& selector)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        const Timer& t = it->second;
        // Timers from addTimer() have a null target and are passed over; an empty selector takes
        // every timer of the target.
        if (t.target && t.target == target && (selector.empty() || t.selector == selector))
            it = m_timers.erase(it);
        else
            ++it;
    }
}

void RunLoop::wakeUp()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_wakeCount;
    }
    m_cond.notify_all();
    notifyListeners();
}

void RunLoop::notifyListeners()
{
    // Called from a copy with the mutex free, so a listener may post to this loop or remove
    // itself.
    std::vector<Function> listeners;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_wakeListeners.empty())
            return;
        for (auto& [id, listener] : m_wakeListeners)
            listeners.push_back(listener);
    }
    for (auto& listener : listeners)
        listener();
}

int RunLoop::addWakeListener(Function listener)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int id = m_nextListener++;
    m_wakeListeners.emplace(id, std::move(listener));
    return id;
}

void RunLoop::removeWakeListener(int id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wakeListeners.erase(id);
}

size_t RunLoop::pendingCalls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls.size();
}

uint64_t RunLoop::wakeCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_wakeCount;
}

bool RunLoop::runOneCall()
{
    Function call;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_calls.begin();
        // Deferred calls wait, in place, for the outermost turn.
        if (m_depth > 0) {
            while (it != m_calls.end() && it->deferred)
                ++it;
        }
        if (it == m_calls.end())
            return false;
        if (it->deferred)
            --m_deferredCount;
        // Taken out of the queue before it runs, so a nested loop inside the call cannot run it
        // again.
        call = std::move(it->call);
        m_calls.erase(it);
    }
    ++m_depth;
    if (call)
        call();
    --m_depth;
    return true;
}

bool RunLoop::fireOneTimer()
{
    Function call;
    TimerId firingId = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        double now = Clock::monotonic();
        auto due = m_timers.end();
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
            if (it->second.firing || it->second.fireTime > now)
                continue;
            if (due == m_timers.end() || it->second.fireTime < due->second.fireTime)
                due = it;
        }
        if (due == m_timers.end())
            return false;
        Timer& timer = due->second;
        if (timer.interval > 0) {
            // Missed periods are skipped, not fired in a burst.
            timer.fireTime += timer.interval;
            // Due at 10 with a period of 2 and served at 15, the sum 12 is already past, so the
            // next time is 17; served at 11 it stays 12.
            if (timer.fireTime <= now)
                timer.fireTime = now + timer.interval;
            // A repeating timer stays in the map while it fires; this mark keeps a nested loop
            // from firing it again, and its call is copied because later rounds need it.
            timer.firing = true;
            call = timer.call;
            firingId = due->first;
        } else {
            call = std::move(timer.call);
            m_timers.erase(due);
        }
    }
    ++m_depth;
    if (call)
        call();
    --m_depth;
    if (firingId) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Looked up afresh: the callback may have cancelled the timer, and then the entry is gone.
        auto it = m_timers.find(firingId);
        if (it != m_timers.end())
            it->second.firing = false;
    }
    return true;
}

bool RunLoop::fireDueTimers()
{
    return fireDue(nullptr, nullptr);
}

bool RunLoop::fireDue(const std::function<bool()>* done, bool* finished)
{
    bool any = false;
    // Only timers due now: a timer re-armed while firing waits for the next pass.
    double limit = Clock::monotonic();
    while (true) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            bool found = false;
            for (auto& [id, t] : m_timers) {
                if (!t.firing && t.fireTime <= limit) {
                    found = true;
                    break;
                }
            }
            if (!found)
                break;
        }
        // The mutex was free for a moment, so another thread may have cancelled the timer just
        // found; with nothing due the pass ends.
        if (!fireOneTimer())
            break;
        any = true;
        if (done && (*done)()) {
            *finished = true;
            break;
        }
    }
    return any;
}

bool RunLoop::servePass(const std::function<bool()>* done, bool* finished)
{
    size_t queued;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        queued = runnableCallsLocked();
    }
    bool any = false;
    // Calls posted during the pass wait for the next one, after the timers.
    for (size_t i = 0; i < queued && runOneCall(); ++i) {
        any = true;
        // `done` may consume what it tests (run()'s stop flag): asked once.
        if (done && (*done)()) {
            *finished = true;
            return true;
        }
    }
    // fireDue() must stand first: with the operands swapped, a pass that ran a call would skip its
    // timers.
    return fireDue(done, finished) || any;
}

bool RunLoop::serveOnce()
{
    return servePass(nullptr, nullptr);
}

double RunLoop::nextFireTime() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    double next = infinite;
    for (auto& [id, t] : m_timers) {
        if (!t.firing && t.fireTime < next)
            next = t.fireTime;
    }
    return next;
}

void RunLoop::waitForWork(uint64_t seenWakes, double realDeadline)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // seenWakes was read before the last pass, so work that came in since shows as a changed count
    // and the wait is skipped instead of missing its signal.
    if (m_wakeCount != seenWakes || runnableCallsLocked() > 0)
        return;
    double nextTimer = infinite;
    for (auto& [id, t] : m_timers) {
        if (!t.firing && t.fireTime < nextTimer)
            nextTimer = t.fireTime;
    }
    // Measured in real time, so a timeout also runs out while the test clock stands still. With
    // the deadline 5 seconds off and a timer due in 2, the wait is 2 seconds.
    double waitSeconds = realDeadline - realSeconds();
    // Under the test clock a timer becomes due only through advance(), which wakes us.
    if (nextTimer != infinite && !Clock::isTestClock())
        waitSeconds = std::min(waitSeconds, nextTimer - Clock::monotonic());
    if (waitSeconds <= 0)
        return;
    m_cond.wait_until(lock, realDeadlineAfter(waitSeconds), [&] {
        return m_wakeCount != seenWakes || runnableCallsLocked() > 0;
    });
}

bool RunLoop::runUntil(const std::function<bool()>& done, double timeoutSeconds)
{
    double deadline = timeoutSeconds == infinite ? infinite : realSeconds() + timeoutSeconds;
    while (true) {
        // Read before done() and the pass: a post after this line, even one during them, keeps
        // waitForWork() from sleeping.
        uint64_t seen = wakeCount();
        if (done())
            return true;
        bool finished = false;
        if (servePass(&done, &finished)) {
            if (finished)
                return true;
            continue;
        }
        // Reached only after an idle pass, so steady work can carry the loop past its timeout;
        // done() then gets one last say.
        if (realSeconds() >= deadline)
            return done();
        waitForWork(seen, deadline);
    }
}

void RunLoop::run()
{
    runUntil([this] {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_stopFlag)
            return false;
        // Cleared as it is read, so one stop() ends one run(), and a stop() made before run() ends
        // that run() at once.
        m_stopFlag = false;
        return true;
    });
}

void RunLoop::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopFlag = true;
    }
    // The flag must be set before this, or the woken loop could test the old value and sleep
    // again; wakeUp() locks the mutex itself.
    wakeUp();
}

} // namespace platform
