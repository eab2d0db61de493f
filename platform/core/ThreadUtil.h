#pragma once
#include <sys/types.h>

namespace platform {

// Kernel id of the calling thread.
pid_t currentThreadTid();
// True on the process's main thread (the thread that entered main()).
bool isMainThread();
// Names the calling thread for debuggers and logs (at most 15 characters kept).
void setCurrentThreadName(const char* name);

} // namespace platform
