#pragma once
#include "foundation/thread/ReentryThreadHelper.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {
class RunLoop;
}

// A thread that owns a ReentryThreadHelper, so it can both wait re-entrantly
// and serve synchronous commands. The default body runs a platform::RunLoop
// until stop(); subclasses with another event loop override main() and
// performOnThread().
class ReentryThread : public IReentryDelegate {
public:
    explicit ReentryThread(std::string name);
    // Stops and joins a thread that is still running.
    ~ReentryThread() override;

    // Starts the thread and returns once its loop accepts posts.
    virtual void start();
    // Ends the loop and waits, through the caller's re-entrant wait, until the
    // thread has ended; then joins it. Not from the thread itself.
    virtual void stop();
    bool isExecuting() const { return m_executing.load(); }
    bool isCurrentThread() const;

    ReentryThreadHelper* getReentryHelper() { return &m_reentry; }
    // Does nothing here; subclasses run their commands.
    void processSyncCmd(const ReentryThreadCmdPtr& command) override;

    // Runs a call on this thread without waiting.
    virtual void performOnThread(std::function<void()> call);
    // The helper's posts (a queued command's run, a wake-up); performOnThread
    // unless the thread tells them apart from its other work.
    virtual void performReentryPost(std::function<void()> call) { performOnThread(std::move(call)); }
    // Runs the call on this thread and waits for it through the caller's
    // re-entrant wait. False, without running it, when the thread is not
    // running or ends before it gets to the call. Not from the thread itself.
    bool callAndWait(std::function<void()> call);
    // The thread's run loop (null before start and for subclasses with their own loop).
    platform::RunLoop* runLoop() const { return m_loop.get(); }

protected:
    // The thread body; the default runs the run loop until stop().
    virtual void main();
    // Called by main() overrides once the loop accepts posts.
    void markExecuting();
    // Waits re-entrantly until the body has returned, then joins.
    void waitForExitAndJoin();
    const std::string& name() const { return m_name; }

    ReentryThreadHelper m_reentry;

private:
    void body();

    std::string m_name;
    std::thread m_thread;
    std::atomic<bool> m_executing { false };
    std::atomic<ReentryThreadHelper*> m_exitWaiter { nullptr };
    // The helpers waiting in callAndWait, woken when the body ends.
    std::mutex m_waitersMutex;
    std::vector<ReentryThreadHelper*> m_waiters;
    std::atomic<pid_t> m_tid { 0 };
    std::shared_ptr<platform::RunLoop> m_loop;
};
