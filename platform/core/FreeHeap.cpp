#include "platform/core/FreeHeap.h"

#include "platform/core/RunLoop.h"

#include <malloc.h>

namespace platform {

namespace {

constexpr double kQuietSeconds = 1.0;
const char kSelector[] = "giveBackFreeHeap";
// The one pending give-back is matched by this address.
const char kTarget = 0;

} // namespace

void giveBackFreeHeapWhenQuiet()
{
    RunLoop& loop = RunLoop::main();
    loop.cancelPerforms(&kTarget, kSelector);
    // Every arena: free pages inside the heaps too, not only at their tops.
    loop.performAfter(&kTarget, kSelector, kQuietSeconds, [] { malloc_trim(0); });
}

} // namespace platform
