/*
 * Puts off a frame's script timers while they are deferred or the shell is busy. The script part
 * wraps the window's timer functions: a timer set under deferral is scheduled here, and any other
 * runs on the engine's own timer until it comes due at a bad moment and is adopted. From then on
 * it stays here, where fired() retries it, postpones it or calls back into the page through run().
 * Once deferral ends, a delayed restore gives postponed timers their own intervals back.
 */
#include "port/view/TimerDeferral.h"

#include "foundation/thread/CoreThreadContext.h"

#include <QWebFrame>
#include <cmath>

namespace {
// Seconds that one postponement adds, both to the wait for the next firing and to a repeating
// timer's interval.
constexpr double kPostpone = 10.0;
// Deferring again within this time stops the restore, so a short break in the deferral leaves the
// long intervals in place.
constexpr double kRestoreDelay = 0.5;
// The next pass of the engine's loop: a zero delay would fire again within
// the same pass on a clock that stands still.
constexpr double kBusyRetry = 0.001;

// Turns milliseconds into seconds: 250 gives 0.25, while negative, NaN and infinite values give 0.
// The cap keeps the result to 2000000 seconds.
double seconds(double ms)
{
    return std::isfinite(ms) && ms > 0 ? std::min(ms, 2.0e9) / 1000.0 : 0.0;
}
} // namespace

// Held by pointer in the map, so its address stays the same while its timer keeps a reference to
// it.
struct TimerDeferral::Entry {
    int id = 0;
    double interval = 0; // the timer's own interval (seconds)
    bool repeat = false;
    // Set while a postponed firing is pending; the next firing then runs even under deferral, so a
    // timer is late but not starved.
    bool marked = false;
    std::unique_ptr<EntryTimer> timer;
};

class TimerDeferral::EntryTimer : public TimerBase {
public:
    EntryTimer(TimerDeferral& owner, Entry& entry)
        : m_owner(owner)
        , m_entry(entry)
    {
    }

private:
    // The call may erase the entry and this timer with it, so nothing may follow it here.
    void fired() override { m_owner.fired(m_entry); }
    TimerDeferral& m_owner;
    Entry& m_entry;
};

TimerDeferral::TimerDeferral(QWebFrame* frame, QObject* parent)
    : QObject(parent)
    , m_frame(frame)
    , m_restoreTimer(this, &TimerDeferral::restoreTimerFired)
{
}

TimerDeferral::~TimerDeferral()
{
    m_restoreTimer.stop();
}

bool TimerDeferral::isBusy()
{
    return CoreThreadContext::instance().flags() != 0;
}

void TimerDeferral::deferTimers()
{
    m_deferred = true;
    m_restoreTimer.stop();
}

void TimerDeferral::undeferTimers()
{
    m_deferred = false;
    // A restore already counting down is not prolonged by another call.
    if (!m_deferredIds.empty() && !m_restoreTimer.isActive())
        m_restoreTimer.startOneShot(kRestoreDelay);
}

void TimerDeferral::reset()
{
    m_entries.clear();
    m_deferredIds.clear();
}

// Gives a child frame one object, reused on later calls. The script part numbers its timers from 1
// each time it runs, so entries left from before would clash with the new ones and are dropped
// first.
TimerDeferral* TimerDeferral::forChildFrame(QWebFrame* frame, bool deferred)
{
    if (!frame)
        return nullptr;
    auto* timers = frame->findChild<TimerDeferral*>(QString(), Qt::FindDirectChildrenOnly);
    if (timers)
        timers->reset();
    else
        timers = new TimerDeferral(frame, frame);
    if (deferred)
        timers->deferTimers();
    else
        timers->undeferTimers();
    return timers;
}

// Goes down through nested frames, also below a child that has no timers object; the frame passed
// in is not changed itself.
void TimerDeferral::setChildFramesDeferred(QWebFrame* main, bool deferred)
{
    if (!main)
        return;
    for (QWebFrame* child : main->childFrames()) {
        if (auto* timers = child->findChild<TimerDeferral*>(QString(), Qt::FindDirectChildrenOnly))
            deferred ? timers->deferTimers() : timers->undeferTimers();
        setChildFramesDeferred(child, deferred);
    }
}

TimerDeferral::State TimerDeferral::timerState(int id) const
{
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        return State();
    const TimerBase& t = *it->second->timer;
    return State { t.isActive(), t.isActive() ? t.nextFireInterval() : 0, t.repeatInterval(), it->second->marked };
}

void TimerDeferral::schedule(int id, double delayMs, bool repeat)
{
    auto entry = std::make_unique<Entry>();
    entry->id = id;
    entry->interval = seconds(delayMs);
    entry->repeat = repeat;
    entry->timer = std::make_unique<EntryTimer>(*this, *entry);
    entry->timer->start(entry->interval, repeat ? entry->interval : 0);
    // An entry already under this id is destroyed here together with its timer.
    m_entries[id] = std::move(entry);
}

void TimerDeferral::adopt(int id, double intervalMs, bool repeat)
{
    // Builds the entry and starts its timer; both branches below then start that timer again with
    // the delay that fits.
    schedule(id, intervalMs, repeat);
    Entry& entry = *m_entries[id];
    if (isBusy() || !m_deferred) {
        // It came due while the shell was busy: it tries again at once.
        entry.timer->start(kBusyRetry, entry.timer->repeatInterval());
        return;
    }
    // This firing came due while deferred: it is the postponed one.
    entry.marked = true;
    // A repeating 2-second timer comes due in 10 seconds and then every 12; a one-shot comes due
    // once, in 10.
    entry.timer->start(kPostpone, repeat ? entry.interval + kPostpone : 0);
    m_deferredIds[id] = true;
}

void TimerDeferral::cancel(int id)
{
    m_entries.erase(id);
    m_deferredIds.erase(id);
}

void TimerDeferral::fired(Entry& entry)
{
    // Copied because the entry may be erased before the id is last used.
    const int id = entry.id;
    // While the shell scrolls, paints or waits for the engine, no action runs
    // and the timer keeps its own interval.
    if (isBusy()) {
        // The mark is left alone, so a firing that was already postponed is not postponed a second
        // time after the busy spell.
        entry.timer->start(kBusyRetry, entry.timer->repeatInterval());
        return;
    }
    if (m_deferred && !entry.marked) {
        entry.marked = true;
        // Builds on the current interval, so it grows with each postponement under a long
        // deferral: 2 seconds becomes 12, then 22.
        const double repeat = entry.repeat ? entry.timer->repeatInterval() + kPostpone : 0;
        entry.timer->start(kPostpone, repeat);
        m_deferredIds[id] = true;
        return;
    }
    entry.marked = false;
    const bool last = !entry.repeat;
    if (last) {
        m_entries.erase(id); // entry is gone from here on
        m_deferredIds.erase(id);
    }
    // Comes last, with plain values, since the page's action may clear this timer or set others.
    run(id, last);
}

void TimerDeferral::run(int id, bool last)
{
    // The test in front makes the call do nothing in a document where the script part has not run.
    if (m_frame)
        m_frame->evaluateJavaScript(QStringLiteral("window.__vqTimerRun && window.__vqTimerRun(%1, %2);").arg(id).arg(last ? "true" : "false"));
}

void TimerDeferral::restoreTimerFired(Timer<TimerDeferral>*)
{
    // Covers just the timers postponed since the last restore. A 2-second timer stretched to 12
    // fires at once and then every 2 seconds, while a one-shot keeps its remaining wait.
    for (const auto& [id, unused] : m_deferredIds) {
        auto it = m_entries.find(id);
        if (it == m_entries.end())
            continue;
        Entry& entry = *it->second;
        // Its own interval back, however often it was postponed.
        if (entry.repeat && entry.timer->isActive() && entry.timer->repeatInterval() > kPostpone)
            entry.timer->start(0, entry.interval);
        // With the mark off, a new deferral can postpone the timer again.
        entry.marked = false;
    }
    m_deferredIds.clear();
}

QString TimerDeferral::bridgeName()
{
    return QStringLiteral("__vqTimers");
}

QString TimerDeferral::scriptPart()
{
    // The script hands out its own ids, so an id the page holds stays valid when its timer moves
    // to the bridge. On that move a native interval is cleared, or it would go on firing beside
    // the adopted one. A one-shot leaves the table before its action runs, so clearing it from
    // inside the action does nothing.
    return QStringLiteral(R"JS((function (bridge) {
  if (!bridge) return;
  var setT = window.setTimeout, setI = window.setInterval, clearT = window.clearTimeout, clearI = window.clearInterval;
  var timers = {}, next = 1;
  var run = function (t) {
    if (typeof t.fn === 'function') t.fn.apply(window, t.args); else (0, eval)(String(t.fn));
  };
  var due = function (id) {
    var t = timers[id];
    if (!t) return;
    if (bridge.deferred || bridge.busy) {
      if (t.repeat) clearI(t.handle);
      t.handle = null;
      t.managed = true;
      bridge.adopt(id, t.interval, t.repeat);
      return;
    }
    if (!t.repeat) delete timers[id];
    run(t);
  };
  Object.defineProperty(window, '__vqTimerRun', { value: function (id, last) {
    var t = timers[id];
    if (!t) return;
    if (last) delete timers[id];
    run(t);
  } });
  var add = function (fn, ms, args, repeat) {
    var id = next++;
    ms = Math.max(0, Number(ms) || 0);
    var t = { fn: fn, args: args, interval: ms, repeat: repeat, handle: null, managed: false };
    timers[id] = t;
    if (bridge.deferred) {
      t.managed = true;
      bridge.schedule(id, ms, repeat);
    } else {
      t.handle = (repeat ? setI : setT).call(window, function () { due(id); }, ms);
    }
    return id;
  };
  var clear = function (id) {
    var t = timers[id];
    if (!t) return;
    delete timers[id];
    if (t.managed) bridge.cancel(id);
    else if (t.handle !== null) (t.repeat ? clearI : clearT).call(window, t.handle);
  };
  window.setTimeout = function (fn, ms) { return add(fn, ms, Array.prototype.slice.call(arguments, 2), false); };
  window.setInterval = function (fn, ms) { return add(fn, ms, Array.prototype.slice.call(arguments, 2), true); };
  window.clearTimeout = clear;
  window.clearInterval = clear;
})(window.__vqTimers);)JS");
}
