#pragma once
#include "foundation/thread/ReentryThread.h"
#include "platform/core/RefPtr.h"
#include "webview/tiles/SyncEvent.h"
#include "webview/tiles/SyncLock.h"

#include <atomic>

class TileRenderThread;

// What a TileRenderThread runs. onThreadStart and onThreadEnd arrive on the main
// thread; svc runs on the worker, again and again until it answers false.
class TileRenderThreadDelegate {
public:
    virtual ~TileRenderThreadDelegate() = default;
    virtual void onThreadStart(TileRenderThread&) { }
    virtual bool svc(TileRenderThread& thread) = 0;
    virtual void onThreadEnd(TileRenderThread&) { }
};

// A worker thread that calls its delegate's svc in a loop and can be paused,
// resumed and aborted from any thread. It keeps its delegate alive through
// `keepAlive` (the delegate usually holds the thread too: the cycle ends when
// the delegate drops the thread at onThreadEnd).
class TileRenderThread : public ReentryThread {
public:
    // Starts the thread; it sleeps `delay` seconds before its first pass.
    TileRenderThread(TileRenderThreadDelegate* delegate, platform::RefPtr<platform::RefCounted> keepAlive, double delay);
    // Stops (waits for the end of) the thread; never from a thread the worker waits for.
    ~TileRenderThread() override;

    void pause();
    void resume();
    // Ends the loop after the pass in progress; never blocks.
    void abort();
    // Like abort, then waits until the thread has finished.
    void stop() override;

    bool isFinished() const;
    bool isSuspend();
    bool isPause();

    TileRenderThreadDelegate* runDelegate();
    void setRunDelegate(TileRenderThreadDelegate* delegate, platform::RefPtr<platform::RefCounted> keepAlive);

protected:
    void main() override;

private:
    SyncEvent m_pauseEvent { false, true };
    SyncEvent m_resumeEvent { false, true };
    SyncEvent m_abortEvent { false, true };
    SyncEvent m_startAck { false, true };
    TileRenderThreadDelegate* m_delegate = nullptr;
    platform::RefPtr<platform::RefCounted> m_delegateKeep;
    std::atomic<bool> m_isThreadSuspend { false };
    bool m_isPause = false;
    SyncLock m_lock;
    double m_delay;
};
