#include "platform/core/ThreadUtil.h"

#include <algorithm>
#include <pthread.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

pid_t currentThreadTid()
{
    thread_local pid_t tid = static_cast<pid_t>(::syscall(SYS_gettid));
    return tid;
}

bool isMainThread()
{
    // On Linux the main thread's id is the process id. Asked on every
    // cross-thread send, and getpid is a system call: once per thread.
    thread_local const bool isMain = currentThreadTid() == ::getpid();
    return isMain;
}

void setCurrentThreadName(const char* name)
{
    std::string shortName(name ? name : "");
    shortName.resize(std::min<size_t>(shortName.size(), 15));
    ::pthread_setname_np(::pthread_self(), shortName.c_str());
}

} // namespace platform
