#include "platform/core/IdleGiveBack.h"

#include "platform/core/LibraryPages.h"
#include "platform/core/RunLoop.h"

#include <malloc.h>

namespace platform {

namespace {

constexpr double kQuietSeconds = 1.0;
const char kSelector[] = "giveBackMemory";
// The one pending give-back is matched by this address.
const char kTarget = 0;

} // namespace

void giveBackMemoryWhenQuiet()
{
    RunLoop& loop = RunLoop::main();
    loop.cancelPerforms(&kTarget, kSelector);
    loop.performAfter(&kTarget, kSelector, kQuietSeconds, [] {
        // Every arena: free pages inside the heaps too, not only at their tops.
        malloc_trim(0);
        // Libraries loaded since the last time (plugins, modules) bring theirs.
        releaseRelocationTables();
    });
}

} // namespace platform
