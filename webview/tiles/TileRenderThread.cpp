#include "webview/tiles/TileRenderThread.h"

#include "platform/core/RunLoop.h"
#include "platform/core/ThreadChecks.h"

#include <cmath>

#include <sys/prctl.h>

TileRenderThread::TileRenderThread(TileRenderThreadDelegate* delegate, platform::RefPtr<platform::RefCounted> keepAlive, double delay)
    : ReentryThread("VqThread")
    , m_delegate(delegate)
    , m_delegateKeep(std::move(keepAlive))
    , m_delay(delay)
{
    start();
    // The body waits for this, so start() always sees it running.
    m_startAck.set();
}

TileRenderThread::~TileRenderThread()
{
    stop();
    setRunDelegate(nullptr, nullptr);
}

void TileRenderThread::pause()
{
    SyncLock::Holder hold(m_lock);
    if (m_abortEvent.wait(0) == 0 || m_isPause)
        return;
    m_resumeEvent.reset();
    m_pauseEvent.set();
    m_isPause = true;
}

void TileRenderThread::resume()
{
    SyncLock::Holder hold(m_lock);
    if (!m_isPause)
        return;
    m_pauseEvent.reset();
    m_resumeEvent.set();
    m_isPause = false;
}

void TileRenderThread::abort()
{
    SyncLock::Holder hold(m_lock);
    m_abortEvent.set();
    m_resumeEvent.set();
    m_pauseEvent.reset();
    m_isPause = false;
    // A paint waiting for the engine looks again whether it should go on.
    m_reentry.wake();
}

void TileRenderThread::stop()
{
    {
        SyncLock::Holder hold(m_lock);
        m_abortEvent.set();
        m_resumeEvent.set();
        m_pauseEvent.reset();
    }
    m_reentry.wake();
    // A re-entrant wait: the thread may be waiting for the caller (a batch of
    // pictures is applied on the main thread) before it can end.
    ReentryThread::stop();
    SyncLock::Holder hold(m_lock);
    m_isPause = false;
}

bool TileRenderThread::isFinished() const
{
    return !isExecuting();
}

bool TileRenderThread::isSuspend()
{
    SyncLock::Holder hold(m_lock);
    return m_isThreadSuspend.load();
}

bool TileRenderThread::isPause()
{
    SyncLock::Holder hold(m_lock);
    return m_isPause;
}

TileRenderThreadDelegate* TileRenderThread::runDelegate()
{
    SyncLock::Holder hold(m_lock);
    return m_delegate;
}

void TileRenderThread::setRunDelegate(TileRenderThreadDelegate* delegate, platform::RefPtr<platform::RefCounted> keepAlive)
{
    platform::RefPtr<platform::RefCounted> old;
    {
        SyncLock::Holder hold(m_lock);
        m_delegate = delegate;
        old = std::exchange(m_delegateKeep, std::move(keepAlive));
    }
    // `old` may be the last reference: released outside the lock.
}

void TileRenderThread::main()
{
    platform::setCurrentThreadRole(platform::ThreadRole::TileRender);
    // Each pass ends in a 1 us sleep: with the default 50 us timer slack it
    // lasted 50 us or more. This thread's own slack only.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    markExecuting();
    m_startAck.wait(SyncEvent::infinite);
    if (m_delay > 0) // an abort cuts the start delay short
        m_abortEvent.wait(uint32_t(std::lround(m_delay * 1000)));

    auto current = [this] {
        SyncLock::Holder hold(m_lock);
        return std::make_pair(m_delegate, m_delegateKeep);
    };
    if (auto [delegate, keep] = current(); delegate)
        platform::RunLoop::main().post([this, delegate, keep] { delegate->onThreadStart(*this); });

    while (true) {
        if (m_pauseEvent.wait(0) == 0) {
            m_isThreadSuspend = true;
            m_resumeEvent.wait(SyncEvent::infinite);
            m_isThreadSuspend = false;
        }
        if (m_abortEvent.wait(0) == 0)
            break;
        auto [delegate, keep] = current();
        if (!delegate || !delegate->svc(*this))
            break;
    }

    if (auto [delegate, keep] = current(); delegate)
        platform::RunLoop::main().post([this, delegate, keep] { delegate->onThreadEnd(*this); });
}
