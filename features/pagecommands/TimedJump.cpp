#include "features/pagecommands/TimedJump.h"

#include "engine/page/ScriptLiteral.h"
#include "platform/core/ThreadChecks.h"
#include <QWebElement>
#include <QWebFrame>

TimedJump::TimedJump(QWebFrame& frame)
    : QObject(&frame)
    , m_frame(frame)
    , m_timer(this, &TimedJump::fire)
{
    // A jump belongs to the document that asked for it.
    connect(&frame, &QWebFrame::loadStarted, this, &TimedJump::cancel);
}

TimedJump* TimedJump::of(QWebFrame* frame, bool create)
{
    platform::assertEngineThread();
    if (!frame)
        return nullptr;
    if (auto* found = frame->findChild<TimedJump*>(QString(), Qt::FindDirectChildrenOnly))
        return found;
    return create ? new TimedJump(*frame) : nullptr;
}

void TimedJump::schedule(double delay, const QUrl& target)
{
    if (!(delay >= 0 && delay <= kMaxDelay) || target.isEmpty())
        return;
    if (m_timer.isActive() && m_delay < delay)
        return;
    m_delay = delay;
    m_target = target;
    m_timer.startOneShot(delay);
}

void TimedJump::cancel()
{
    m_timer.stop();
}

void TimedJump::fire(Timer<TimedJump>*)
{
    const QUrl target = m_target;
    if (m_delay <= 1) {
        // In place of the page (no new back-forward item); the document's
        // own script call works with scripts off.
        QWebElement root = m_frame.documentElement();
        if (!root.isNull()) {
            root.evaluateJavaScript(QStringLiteral("location.replace(%1)").arg(scriptLiteral(target.toString())));
            return;
        }
    }
    m_frame.load(target);
}
