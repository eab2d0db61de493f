/*
 * Arms one timer for an absolute time on the monotonic clock and calls a plain function once that
 * time is reached. One implementation rests on a Qt timer and also follows advances of the test
 * clock, the other uses a one-shot timer of the creating thread's run loop. Both mark themselves
 * unarmed before the call, so the called function can set the next fire time at once.
 */
#include "foundation/thread/SharedTimer.h"

#include "foundation/thread/EngineCommandQueue.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"

#include <QAbstractEventDispatcher>
#include <QTimer>
#include <cmath>

namespace {

class MainThreadSharedTimer : public SharedTimer {
public:
    MainThreadSharedTimer()
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { fireIfDue(); });
        // Under the test clock a fire time is reached only through advance().
        // The fire may run just before the loop blocks: waking it lets a
        // nested wait see what the timer did.
        m_listener = platform::Clock::addAdvanceListener([this] {
            // The check is posted, not made here: the timer and its fields have no lock and belong
            // to the engine thread.
            if (WebCoreWorkerThread* thread = EngineCommandQueue::engineThread())
                thread->performOnThread([this] {
                    fireIfDue();
                    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
                        dispatcher->wakeUp();
                });
        });
    }
    ~MainThreadSharedTimer() override { platform::Clock::removeAdvanceListener(m_listener); }

    void setFiredFunction(void (*function)()) override { m_function = function; }
    void setFireTime(double fireTime) override
    {
        m_fireTime = fireTime;
        m_armed = true;
        double delay = fireTime - platform::Clock::monotonic();
        if (platform::Clock::isTestClock() && delay > 0) {
            m_timer.stop();
            return;
        }
        // Rounds up so the timeout does not come early: 0.0152 s becomes 16 ms, not 15. An overdue
        // time gives 0, which fires from the loop and not inside this call.
        m_timer.start(delay > 0 ? int(std::ceil(delay * 1000)) : 0);
    }
    void stop() override
    {
        m_armed = false;
        m_timer.stop();
    }

private:
    void fireIfDue()
    {
        // A check already posted by the clock listener cannot be recalled by stop(); this makes it
        // do nothing.
        if (!m_armed)
            return;
        double delay = m_fireTime - platform::Clock::monotonic();
        if (delay > 0) {
            if (!platform::Clock::isTestClock())
                m_timer.start(int(std::ceil(delay * 1000)));
            return;
        }
        // Cleared before the call, because the function may arm the timer again and clearing
        // afterwards would lose that.
        m_armed = false;
        if (m_function)
            m_function();
    }

    QTimer m_timer;
    void (*m_function)() = nullptr;
    double m_fireTime = 0;
    bool m_armed = false;
    int m_listener = 0;
};

class ShellThreadSharedTimer : public SharedTimer {
public:
    ShellThreadSharedTimer()
        : m_loop(platform::RunLoop::currentShared())
    {
    }
    ~ShellThreadSharedTimer() override { stop(); }

    void setFiredFunction(void (*function)()) override { m_function = function; }
    void setFireTime(double fireTime) override
    {
        stop();
        m_timer = m_loop->addOneShot(fireTime - platform::Clock::monotonic(), [this] {
            // This timer is spent, so its id is dropped first: a setFireTime() from the function
            // must not cancel it, and the new id must survive.
            m_timer = 0;
            if (m_function)
                m_function();
        });
    }
    void stop() override
    {
        if (m_timer)
            m_loop->cancelTimer(m_timer);
        m_timer = 0;
    }

private:
    // Shared, so that the loop is still there when the destructor cancels the timer.
    std::shared_ptr<platform::RunLoop> m_loop;
    void (*m_function)() = nullptr;
    platform::RunLoop::TimerId m_timer = 0;
};

} // namespace

SharedTimer* createMainThreadSharedTimer()
{
    return new MainThreadSharedTimer;
}

SharedTimer* createShellThreadSharedTimer()
{
    return new ShellThreadSharedTimer;
}
