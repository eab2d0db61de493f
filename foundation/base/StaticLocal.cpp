/*
 * Keeps a mutex-guarded list of destroy callbacks, arms an exit handler when the list is empty,
 * and runs the callbacks newest first.
 */
#include "foundation/base/StaticLocal.h"

#include <cstdlib>
#include <vector>

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::function<void()>> destroyers;
};

Registry& registry()
{
    // Never deleted, so the list still exists while exit handlers run.
    static Registry* r = new Registry;
    return *r;
}

} // namespace

void StaticLocalRegistry::add(std::function<void()> destroy)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.destroyers.empty())
        std::atexit(&StaticLocalRegistry::destroyAll);
    r.destroyers.push_back(std::move(destroy));
}

void StaticLocalRegistry::destroyAll()
{
    Registry& r = registry();
    std::vector<std::function<void()>> list;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        // Callbacks run without this lock, because one may create another object and call add()
        // again.
        list.swap(r.destroyers);
    }
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        (*it)();
}
