#pragma once
#include "foundation/thread/Timer.h"

#include <QObject>
#include <QPointer>
#include <map>
#include <memory>

class QWebFrame;

// Script timers of a tab whose window is inactive. An injected wrapper of
// setTimeout and setInterval lets the engine run its timers while the
// window is active; while it is not, each timer's firing is postponed: the
// first firing of a timer waits 10 s longer and a repeating timer's interval
// grows by 10 s, so it runs at most every other firing. Postponed timers run
// on engine timers (the test clock moves them). Half a second after the
// window becomes active again, a repeating timer is restarted at once with
// its own interval. A timer that comes due while the shell is busy (the core
// context's activity flags are set) runs nothing and tries again on the next
// pass, keeping its interval, until the shell is idle. One per frame: the main frame's belongs to the window,
// a child frame's to that frame (`forChildFrame`). Engine thread only.
//
// Scripts never reach this object: each document gets a TimerDeferralBridge.
class TimerDeferral : public QObject {
    Q_OBJECT
public:
    explicit TimerDeferral(QWebFrame* frame, QObject* parent);
    ~TimerDeferral() override;

    void deferTimers();
    void undeferTimers();
    bool isDeferred() const { return m_deferred; }
    static bool isBusy();
    // A new document: the old document's timers are gone.
    void reset();

    // What the tests read: a postponed timer's state.
    struct State {
        bool active = false;
        double nextFire = 0;
        double repeat = 0;
        bool marked = false;
    };
    State timerState(int id) const;
    size_t postponedCount() const { return m_deferredIds.size(); }

    // The child frame's own deferral, made on its first document; a new
    // document of the frame finds it reset. Deferred from the start when
    // the window is inactive.
    static TimerDeferral* forChildFrame(QWebFrame* frame, bool deferred);
    // Defers or restores the timers of every child frame below `main`.
    static void setChildFramesDeferred(QWebFrame* main, bool deferred);

    static QString bridgeName();
    static QString scriptPart();

    // A timer made while deferred (milliseconds).
    void schedule(int id, double delayMs, bool repeat);
    // A timer of the engine that came due while deferred or busy.
    void adopt(int id, double intervalMs, bool repeat);
    void cancel(int id);

private:
    struct Entry;
    class EntryTimer;
    void fired(Entry& entry);
    void run(int id, bool last);
    void restoreTimerFired(Timer<TimerDeferral>*);

    QPointer<QWebFrame> m_frame;
    bool m_deferred = false;
    std::map<int, std::unique_ptr<Entry>> m_entries;
    std::map<int, bool> m_deferredIds;
    Timer<TimerDeferral> m_restoreTimer;
};

// What the timer wrapper of one document calls: a page that deletes it loses
// only its own postponing.
class TimerDeferralBridge : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool deferred READ isDeferred)
    Q_PROPERTY(bool busy READ isBusy)
public:
    explicit TimerDeferralBridge(TimerDeferral* timers)
        : m_timers(timers)
    {
    }
    bool isDeferred() const { return m_timers && m_timers->isDeferred(); }
    bool isBusy() const { return TimerDeferral::isBusy(); }

public slots:
    void schedule(int id, double delayMs, bool repeat)
    {
        if (m_timers)
            m_timers->schedule(id, delayMs, repeat);
    }
    void adopt(int id, double intervalMs, bool repeat)
    {
        if (m_timers)
            m_timers->adopt(id, intervalMs, repeat);
    }
    void cancel(int id)
    {
        if (m_timers)
            m_timers->cancel(id);
    }

private:
    QPointer<TimerDeferral> m_timers;
};
