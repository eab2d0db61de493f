#pragma once
#include "foundation/thread/Timer.h"

#include <QObject>
#include <QUrl>

class QWebFrame;

// The one timed jump of a main frame, as a page's refresh schedules it: a
// delay below 0 or above 2,147,483 s or an empty target is ignored, and a
// jump already scheduled with a shorter delay stays. A jump of 1 s or less
// replaces the page in the back-forward list. The frame's next load drops
// it. A child of its frame. Engine thread only.
class TimedJump : public QObject {
    Q_OBJECT
public:
    static constexpr double kMaxDelay = 2147483;

    // The frame's jump, made on first use; null for no frame.
    static TimedJump* of(QWebFrame* frame, bool create = true);

    void schedule(double delay, const QUrl& target);
    bool isScheduled() const { return m_timer.isActive(); }
    double delay() const { return m_delay; }
    const QUrl& target() const { return m_target; }
    void cancel();

private:
    explicit TimedJump(QWebFrame& frame);
    void fire(Timer<TimedJump>*);

    QWebFrame& m_frame;
    double m_delay = 0;
    QUrl m_target;
    Timer<TimedJump> m_timer;
};
