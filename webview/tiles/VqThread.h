#pragma once
#include "foundation/thread/ReentryThread.h"
#include "platform/core/RefPtr.h"
#include "webview/tiles/SyncEvent.h"
#include "webview/tiles/SyncLock.h"

#include <atomic>

class VqThread;

// What a VqThread runs. onThreadStart and onThreadEnd arrive on the main
// thread; svc runs on the worker, again and again until it answers false.
class VqThreadDelegate {
public:
    virtual ~VqThreadDelegate() = default;
    virtual void onThreadStart(VqThread&) { }
    virtual bool svc(VqThread& thread) = 0;
    virtual void onThreadEnd(VqThread&) { }
};

// A worker thread that calls its delegate's svc in a loop and can be paused,
// resumed and aborted from any thread. It keeps its delegate alive through
// `keepAlive` (the delegate usually holds the thread too: the cycle ends when
// the delegate drops the thread at onThreadEnd).
class VqThread : public ReentryThread {
public:
    // Starts the thread; it sleeps `delay` seconds before its first pass.
    VqThread(VqThreadDelegate* delegate, platform::RefPtr<platform::RefCounted> keepAlive, double delay);
    // Stops (waits for the end of) the thread; never from a thread the worker waits for.
    ~VqThread() override;

    void pause();
    void resume();
    // Ends the loop after the pass in progress; never blocks.
    void abort();
    // Like abort, then waits until the thread has finished.
    void stop() override;

    bool isFinished() const;
    bool isSuspend();
    bool isPause();

    VqThreadDelegate* runDelegate();
    void setRunDelegate(VqThreadDelegate* delegate, platform::RefPtr<platform::RefCounted> keepAlive);

protected:
    void main() override;

private:
    SyncEvent m_pauseEvent { false, true };
    SyncEvent m_resumeEvent { false, true };
    SyncEvent m_abortEvent { false, true };
    SyncEvent m_startAck { false, true };
    VqThreadDelegate* m_delegate = nullptr;
    platform::RefPtr<platform::RefCounted> m_delegateKeep;
    std::atomic<bool> m_isThreadSuspend { false };
    bool m_isPause = false;
    SyncLock m_lock;
    double m_delay;
};
