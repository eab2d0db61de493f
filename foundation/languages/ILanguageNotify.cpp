/*
 * Keeps the live observers in one set, which the constructor and destructor maintain and notifyAll
 * walks.
 */
#include "foundation/languages/ILanguageNotify.h"

#include <set>
#include <vector>

namespace {
std::set<ILanguageNotify*>& observerSet()
{
    static std::set<ILanguageNotify*> set;
    return set;
}
} // namespace

ILanguageNotify::ILanguageNotify() { observerSet().insert(this); }
ILanguageNotify::~ILanguageNotify() { observerSet().erase(this); }
void ILanguageNotify::leaveObserverSet() { observerSet().erase(this); }
void ILanguageNotify::joinObserverSet() { observerSet().insert(this); }

void ILanguageNotify::notifyAll()
{
    // Callbacks may create or destroy observers, so the loop runs over a copy, and the count check
    // skips those that have left the set meanwhile.
    std::vector<ILanguageNotify*> all(observerSet().begin(), observerSet().end());
    for (ILanguageNotify* o : all) {
        if (observerSet().count(o))
            o->onLanguageChanged();
    }
}
