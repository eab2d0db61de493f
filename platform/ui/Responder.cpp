/*
 * Hands touches up the nextResponder() chain until an override keeps them, and tracks the
 * process's one first responder in current(), which becomeFirstResponder() and
 * resignFirstResponder() change.
 */
#include "platform/ui/Responder.h"

namespace ui {

namespace {
// Held, so a first responder that leaves its tree stays valid until it resigns.
RefPtr<Responder>& current()
{
    static RefPtr<Responder> responder;
    return responder;
}
} // namespace

void Responder::touchesBegan(const TouchList& touches, Event& event)
{
    if (Responder* next = nextResponder())
        next->touchesBegan(touches, event);
}

void Responder::touchesMoved(const TouchList& touches, Event& event)
{
    if (Responder* next = nextResponder())
        next->touchesMoved(touches, event);
}

void Responder::touchesEnded(const TouchList& touches, Event& event)
{
    if (Responder* next = nextResponder())
        next->touchesEnded(touches, event);
}

void Responder::touchesCancelled(const TouchList& touches, Event& event)
{
    if (Responder* next = nextResponder())
        next->touchesCancelled(touches, event);
}

bool Responder::becomeFirstResponder()
{
    if (current().get() == this)
        return true;
    if (!canBecomeFirstResponder())
        return false;
    // The present holder has to give way first; when it refuses, it stays first responder and this
    // object gets no callback.
    if (current() && !current()->resignFirstResponder())
        return false;
    current() = this;
    didBecomeFirstResponder();
    return true;
}

bool Responder::resignFirstResponder()
{
    // Resigning without being first responder counts as success.
    if (current().get() != this)
        return true;
    if (!canResignFirstResponder())
        return false;
    // current() may hold the last reference, so keep holds this object alive until
    // didResignFirstResponder() has returned. In that callback isFirstResponder() already answers
    // false.
    RefPtr<Responder> keep = std::move(current());
    current() = nullptr;
    didResignFirstResponder();
    return true;
}

bool Responder::isFirstResponder() const { return current().get() == this; }

Responder* Responder::firstResponder() { return current().get(); }

} // namespace ui
