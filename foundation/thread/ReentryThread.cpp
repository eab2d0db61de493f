/*
 * Runs a thread whose body binds a ReentryThreadHelper to it, serves a run loop and, on ending,
 * wakes whoever still waits for it. start() spins until the body reports that it accepts posts.
 * callAndWait() and the exit wait both block through the caller's own helper, so the caller can
 * still serve calls coming back from this thread. m_executing is the shared signal: set once the
 * loop is ready, cleared when main() has returned.
 */
#include "foundation/thread/ReentryThread.h"

#include "platform/core/RunLoop.h"
#include "platform/core/ThreadUtil.h"

#include <algorithm>

ReentryThread::ReentryThread(std::string name)
    : m_reentry([this](std::function<void()> call) { performReentryPost(std::move(call)); }, this)
    , m_name(std::move(name))
{
}

ReentryThread::~ReentryThread()
{
    if (m_thread.joinable())
        stop();
}

void ReentryThread::start()
{
    if (m_thread.joinable())
        return;
    m_thread = std::thread([this] { body(); });
    // Ends through markExecuting(), so a main() override has to call it or start() does not
    // return.
    while (!m_executing.load())
        std::this_thread::yield();
}

void ReentryThread::body()
{
    platform::setCurrentThreadName(m_name.c_str());
    m_tid = platform::currentThreadTid();
    // Bound before main(), so commands created on this thread record this helper as their sender.
    ReentryThreadHelper::setCurrentThreadHelper(&m_reentry);
    main();
    {
        // Calls still queued here will never run: their senders stop waiting.
        std::lock_guard<std::mutex> lock(m_waitersMutex);
        // Cleared under the waiters' mutex: a callAndWait() either registered earlier and is woken
        // here, or sees false and gives up without posting.
        m_executing = false;
        for (ReentryThreadHelper* waiter : m_waiters)
            waiter->wake();
    }
    if (ReentryThreadHelper* waiter = m_exitWaiter.load())
        waiter->wake();
}

void ReentryThread::main()
{
    m_loop = platform::RunLoop::currentShared();
    m_reentry.attachRunLoop(m_loop.get());
    markExecuting();
    m_loop->run();
    // Detached while the loop still exists, which also removes the helper's wake listener from it.
    m_reentry.attachRunLoop(nullptr);
}

void ReentryThread::markExecuting()
{
    m_executing = true;
}

void ReentryThread::stop()
{
    if (!m_thread.joinable())
        return;
    if (m_loop)
        m_loop->stop();
    waitForExitAndJoin();
}

void ReentryThread::waitForExitAndJoin()
{
    if (!m_thread.joinable())
        return;
    // The thread may still be inside a synchronous call to the caller: serve
    // it until the body returns, then the join no longer blocks.
    ReentryThreadHelper& waiter = ReentryThreadHelper::waiterForCurrentThread();
    // Published before the wait starts, so the ending body finds whom to wake.
    m_exitWaiter = &waiter;
    waiter.waitUntil([this] { return !m_executing.load(); });
    m_exitWaiter = nullptr;
    m_thread.join();
}

bool ReentryThread::callAndWait(std::function<void()> call)
{
    ReentryThreadHelper& waiter = ReentryThreadHelper::waiterForCurrentThread();
    {
        std::lock_guard<std::mutex> lock(m_waitersMutex);
        if (!m_executing.load())
            return false;
        m_waiters.push_back(&waiter);
    }
    // The last argument ends the wait if the body finishes before the call is served; the call is
    // then abandoned.
    const bool answered = ReentryThreadHelper::callAndWait(&m_reentry, std::move(call), [this] { return !m_executing.load(); });
    std::lock_guard<std::mutex> lock(m_waitersMutex);
    // Removes one entry, not all equal ones: nested calls from one thread list the same helper
    // several times.
    m_waiters.erase(std::find(m_waiters.begin(), m_waiters.end(), &waiter));
    return answered;
}

bool ReentryThread::isCurrentThread() const
{
    return m_tid.load() == platform::currentThreadTid();
}

void ReentryThread::processSyncCmd(const ReentryThreadCmdPtr&)
{
}

void ReentryThread::performOnThread(std::function<void()> call)
{
    if (m_loop)
        m_loop->post(std::move(call));
}
