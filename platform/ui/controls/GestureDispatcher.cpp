// RunLoop first: its "forever" must come before Qt defines the macro of that name.
#include "platform/core/RunLoop.h"

#include "platform/ui/controls/GestureDispatcher.h"

#include <algorithm>
#include <set>

namespace ui {

namespace {

// Ended counts as running because a recognised gesture stays in that state until resetTracking(),
// and a discrete one may never pass through Began.
bool running(GestureState s)
{
    return s == GestureState::Began || s == GestureState::Changed || s == GestureState::Ended;
}

// One delegate's consent is enough. The second is asked only when the first is absent or refuses.
bool recognizersMayRunTogether(GestureRecognizer& a, GestureRecognizer& b)
{
    return (a.delegate() && a.delegate()->gestureRecognizerShouldRecognizeSimultaneously(a, b))
        || (b.delegate() && b.delegate()->gestureRecognizerShouldRecognizeSimultaneously(b, a));
}

} // namespace

void GestureDispatcher::install()
{
    // The static object lives until the program exits, so the pointer given to Window stays valid,
    // and a repeated call registers the same dispatcher again.
    static GestureDispatcher dispatcher;
    Window::setTouchDispatch(&dispatcher);
}

void GestureDispatcher::dispatch(Event& event, const Deliver& deliver)
{
    // The record's reference keeps the touch alive while its address serves as the map key, until
    // resetWhenDone() erases the entry.
    for (Touch* touch : event.allTouches()) {
        auto& record = m_records[touch];
        if (!record.touch)
            record.touch = RefPtr<Touch>(touch);
    }
    // The order matters: delivery reads the states that arbitration has just settled, and the
    // reset wipes those states, so it has to come last.
    feedRecognizers(event);
    deliverToViews(event, deliver);
    resetWhenDone(event);
}

void GestureDispatcher::feedRecognizers(Event& event)
{
    // Each recogniser gets the touches of this event that are its own, by phase.
    std::vector<std::shared_ptr<GestureRecognizer>> active;
    // The map is keyed by address, so its order says nothing; the vector keeps the order in which
    // recognisers were first met, which arbitration follows.
    std::map<GestureRecognizer*, std::map<TouchPhase, TouchList>> byRecognizer;
    for (Touch* touch : event.allTouches()) {
        for (const auto& r : touch->gestureRecognizers()) {
            if (!r || !r->isEnabled() || r->isIgnoring(touch))
                continue;
            if (r->state() == GestureState::Failed || r->state() == GestureState::Cancelled)
                continue;
            // The delegate is asked only when the touch begins. A refusal puts the touch on the
            // recogniser's ignored list, and the isIgnoring() test above then skips its later
            // phases until the reset.
            if (touch->phase() == TouchPhase::Began && r->delegate()
                && !r->delegate()->gestureRecognizerShouldReceiveTouch(*r, *touch)) {
                r->ignoreTouch(touch, event);
                continue;
            }
            // A resting finger does not make its recogniser active, so one with nothing but
            // resting touches takes no part in this event's arbitration.
            if (touch->phase() == TouchPhase::Stationary)
                continue;
            if (!byRecognizer.count(r.get()))
                active.push_back(r);
            byRecognizer[r.get()][touch->phase()].push_back(touch);
        }
    }
    for (const auto& r : active) {
        for (auto& [phase, touches] : byRecognizer[r.get()]) {
            // Checked again before each phase, since the handler for the previous phase may have
            // made the recogniser fail.
            if (r->state() == GestureState::Failed || r->state() == GestureState::Cancelled)
                break;
            switch (phase) {
            case TouchPhase::Began: r->touchesBegan(touches, event); break;
            case TouchPhase::Moved: r->touchesMoved(touches, event); break;
            case TouchPhase::Ended: r->touchesEnded(touches, event); break;
            case TouchPhase::Cancelled: r->touchesCancelled(touches, event); break;
            case TouchPhase::Stationary: break;
            }
        }
    }
    arbitrate(active);
}

void GestureDispatcher::arbitrate(const std::vector<std::shared_ptr<GestureRecognizer>>& active)
{
    // Held-back recognisers go ahead or fail once their requirements decide.
    bool changed = true;
    // One decision can free another, hence the repeated passes. Say A waits for B, B waits for C,
    // and C has failed: the first pass leaves A held because B is still Possible, then settles B;
    // the second pass settles A by what became of B. A pass that clears no pending state ends the
    // loop.
    while (changed) {
        changed = false;
        for (const auto& r : active) {
            if (r->hasPendingState()) {
                r->resolvePendingState();
                changed |= !r->hasPendingState();
            }
        }
    }
    // A recogniser that recognised stops the undecided ones on the same touches.
    for (const auto& winner : active) {
        // Winners are taken in list order, so of two that could stop each other, a running one
        // stops one that is still undecided. Recognisers that have already begun are left alone,
        // and so are those with a pending state, which their failure requirements settle.
        if (!running(winner->state()))
            continue;
        for (const auto& other : active) {
            if (other == winner || other->state() != GestureState::Possible || other->hasPendingState())
                continue;
            if (recognizersMayRunTogether(*winner, *other))
                continue;
            // One waiting for the winner's failure is settled by the requirement.
            bool waitsForWinner = false;
            for (const auto& weak : other->failureRequirements())
                waitsForWinner |= weak.lock() == winner;
            // A recogniser that waits for the winner fails whatever the two prevention hooks say;
            // otherwise both hooks must agree. Permission to run together was tested earlier and
            // spares it in either case.
            if (waitsForWinner || (winner->canPreventGestureRecognizer(*other) && other->canBePreventedByGestureRecognizer(*winner)))
                other->setState(GestureState::Failed);
        }
    }
}

// With onlyCancelling set, recognisers that leave the view's touches alone are passed over, so the
// view keeps receiving the touch while they run.
bool GestureDispatcher::isRecognizing(const Touch* touch, bool onlyCancelling) const
{
    for (const auto& r : touch->gestureRecognizers())
        if (r && r->isEnabled() && running(r->state()) && (!onlyCancelling || r->cancelsTouchesInView()))
            return true;
    return false;
}

// A recogniser whose change is held back still reports Possible, so it goes on delaying the touch.
// One that ignores the touch does not delay it.
bool GestureDispatcher::isDelayed(const Touch* touch) const
{
    for (const auto& r : touch->gestureRecognizers())
        if (r && r->isEnabled() && r->delaysTouchesBegan() && !r->isIgnoring(touch)
            && r->state() == GestureState::Possible)
            return true;
    return false;
}

void GestureDispatcher::deliverToViews(Event& event, const Deliver& deliver)
{
    TouchList began, moved, ended, cancelled, nowCancelled;
    // Touches held for a recogniser that has since failed reach their views
    // first, even when another recogniser takes them over right after.
    TouchList released;
    for (Touch* touch : event.allTouches()) {
        TouchRecord& record = m_records[touch];
        // Sent in a call of its own, ahead of the main pass, so that a view whose touch is taken
        // over in this same event sees Began and then Cancelled.
        if (record.beganHeld && !record.cancelled && !isDelayed(touch)) {
            record.beganHeld = false;
            record.deliveredBegan = true;
            released.push_back(touch);
        }
    }
    if (!released.empty())
        deliver(released, TouchPhase::Began);
    for (Touch* touch : event.allTouches()) {
        TouchRecord& record = m_records[touch];
        // A lifted touch can still be listed in later events while another finger is down; the
        // finished flag keeps its end from being delivered twice.
        if (record.cancelled || record.finished)
            continue;
        const TouchPhase phase = touch->phase();
        // The takeover lasts until the record is erased, even if the recogniser stops running
        // before that. A view that never saw the touch begin is not told of a cancellation either.
        if (isRecognizing(touch, true)) {
            record.cancelled = true;
            if (record.deliveredBegan)
                nowCancelled.push_back(touch);
            continue;
        }
        if (!record.deliveredBegan) {
            if (phase == TouchPhase::Began || record.beganHeld) {
                // A touch that lifts while still held is not delayed further. It joins the began
                // list here and then the ended list in the switch below, so a quick tap reaches
                // the view as Began and Ended within one event.
                if (isDelayed(touch) && phase != TouchPhase::Ended && phase != TouchPhase::Cancelled) {
                    record.beganHeld = true;
                    continue;
                }
                // Delayed touches arrive once every delaying recogniser has failed.
                record.beganHeld = false;
                record.deliveredBegan = true;
                began.push_back(touch);
                if (phase == TouchPhase::Began)
                    continue;
            } else {
                // The view never saw this touch begin and none is being held for it, so its later
                // phases are withheld too.
                continue;
            }
        }
        switch (phase) {
        case TouchPhase::Moved: moved.push_back(touch); break;
        case TouchPhase::Ended: ended.push_back(touch); record.finished = true; break;
        case TouchPhase::Cancelled: cancelled.push_back(touch); record.finished = true; break;
        default: break;
        }
    }
    // Cancellations go out first, and Began precedes Moved and Ended, because one touch can be in
    // both the began list and a later one.
    if (!nowCancelled.empty())
        deliver(nowCancelled, TouchPhase::Cancelled);
    if (!began.empty())
        deliver(began, TouchPhase::Began);
    if (!moved.empty())
        deliver(moved, TouchPhase::Moved);
    if (!ended.empty())
        deliver(ended, TouchPhase::Ended);
    if (!cancelled.empty())
        deliver(cancelled, TouchPhase::Cancelled);
}

void GestureDispatcher::resetWhenDone(Event& event)
{
    const TouchList all = event.allTouches();
    const bool allUp = std::all_of(all.begin(), all.end(), [](const Touch* t) {
        return t->phase() == TouchPhase::Ended || t->phase() == TouchPhase::Cancelled;
    });
    // One finger still down keeps all recognisers and records as they are, so a gesture of several
    // fingers is reset as a whole.
    if (!allUp)
        return;
    std::vector<std::shared_ptr<GestureRecognizer>> involved;
    // A recogniser shared by several touches is listed once; the set finds duplicates and the
    // vector keeps the order.
    std::set<GestureRecognizer*> seen;
    for (Touch* touch : all)
        for (const auto& r : touch->gestureRecognizers())
            if (r && seen.insert(r.get()).second)
                involved.push_back(r);
    // A recogniser that has not decided when the fingers lift has failed.
    for (const auto& r : involved)
        if (r->state() == GestureState::Possible && !r->hasPendingState())
            r->setState(GestureState::Failed);
    // Those failures free the recognisers that waited for them (a tap that
    // waited for a double tap is reported now, before everything resets).
    for (bool changed = true; changed;) {
        changed = false;
        for (const auto& r : involved) {
            if (r->hasPendingState()) {
                r->resolvePendingState();
                changed |= !r->hasPendingState();
            }
        }
    }
    // This drops pending states without reporting them, so it must follow the loop above that
    // resolves them.
    for (const auto& r : involved)
        r->resetTracking();
    // The records hold references to the touches, so they are released only after the last use of
    // the touches' recogniser lists.
    for (Touch* touch : all)
        m_records.erase(touch);
}

} // namespace ui
