/*
 * Keeps a queue of calls for one thread, the one that ran initializeMainThreadPort(), and drains
 * it there through the given posting function. Callers add to the queue under the mutex and post
 * at most one dispatchQueued() at a time, which runs calls until the queue is empty. Calls made
 * before initialisation stay queued until it posts the first dispatch.
 */
#include "foundation/thread/MainThreadPort.h"

#include "platform/core/ThreadUtil.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace {

struct MainThreadPort {
    std::mutex mutex;
    std::function<void(std::function<void()>)> perform;
    std::atomic<pid_t> thread { 0 };
    std::deque<std::function<void()>> queued;
    bool dispatchPosted = false;
};

MainThreadPort& port()
{
    static MainThreadPort* p = new MainThreadPort; // reached by every thread to the end
    return *p;
}

void dispatchQueued()
{
    MainThreadPort& p = port();
    while (true) {
        std::function<void()> call;
        {
            std::lock_guard<std::mutex> lock(p.mutex);
            if (p.queued.empty()) {
                // Cleared under the same lock that saw the queue empty, so a call added right
                // after posts a new dispatch instead of being stranded.
                p.dispatchPosted = false;
                return;
            }
            call = std::move(p.queued.front());
            p.queued.pop_front();
        }
        // Runs unlocked, so the call may itself use callOnMainThread(); what it adds is run by
        // this same loop.
        call();
    }
}

// With the mutex held: posts one dispatch unless one is already on its way.
std::function<void(std::function<void()>)> scheduleLocked(MainThreadPort& p)
{
    if (p.dispatchPosted || !p.perform || p.queued.empty())
        return nullptr;
    p.dispatchPosted = true;
    return p.perform;
}

} // namespace

void initializeMainThreadPort(std::function<void(std::function<void()>)> performOnThread)
{
    MainThreadPort& p = port();
    std::function<void(std::function<void()>)> perform;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        // A second initialisation changes nothing: the first thread and posting function stay.
        if (p.thread.load())
            return;
        p.perform = std::move(performOnThread);
        p.thread = platform::currentThreadTid();
        perform = scheduleLocked(p);
    }
    // Posted after the lock is released, because dispatchQueued() takes the same mutex.
    if (perform)
        perform(dispatchQueued);
}

bool isEngineMainThread()
{
    pid_t t = port().thread.load();
    return t && t == platform::currentThreadTid();
}

void callOnMainThread(std::function<void()> call)
{
    MainThreadPort& p = port();
    std::function<void(std::function<void()>)> perform;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        p.queued.push_back(std::move(call));
        perform = scheduleLocked(p);
    }
    if (perform)
        perform(dispatchQueued);
}
