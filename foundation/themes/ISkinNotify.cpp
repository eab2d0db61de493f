/*
 * Keeps the registered observers as plain pointers in one set without a lock and calls them in
 * turn.
 */
#include "foundation/themes/ISkinNotify.h"

#include <set>
#include <vector>

namespace {
std::set<ISkinNotify*>& observerSet()
{
    static std::set<ISkinNotify*> set;
    return set;
}
} // namespace

ISkinNotify::ISkinNotify() { observerSet().insert(this); }
ISkinNotify::~ISkinNotify() { observerSet().erase(this); }
void ISkinNotify::leaveObserverSet() { observerSet().erase(this); }
void ISkinNotify::joinObserverSet() { observerSet().insert(this); }

void ISkinNotify::notifyAll()
{
    // Loops over a copy, since a callback may add or remove observers; the count check skips those
    // that have left meanwhile.
    std::vector<ISkinNotify*> all(observerSet().begin(), observerSet().end());
    for (ISkinNotify* o : all) {
        if (observerSet().count(o))
            o->onSkinChanged();
    }
}
