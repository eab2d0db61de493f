/*
 * Keeps a role for each thread and, in builds with thread checks, aborts when an assertion runs on
 * the wrong thread. The engine and render assertions compare the calling thread's own role, so a
 * thread must set it before its first such call. The main-thread assertion uses the thread id and
 * needs no role.
 */
#include "platform/core/ThreadChecks.h"

#include "platform/core/ThreadUtil.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

thread_local ThreadRole t_role = ThreadRole::None;

#ifdef BRISENDA_THREAD_CHECKS
void check(bool onThread, const char* thread, const std::source_location& where)
{
    if (onThread)
        return;
    // The location is a default argument, evaluated at the call, so this names the function that
    // made the assertion.
    std::fprintf(stderr, "thread check: %s (%s:%u) runs on the %s only\n", where.function_name(), where.file_name(),
        unsigned(where.line()), thread);
    std::abort();
}
#endif

} // namespace

void setCurrentThreadRole(ThreadRole role)
{
    t_role = role;
}

ThreadRole currentThreadRole()
{
    return t_role;
}

// Without checks nothing is evaluated: the main-thread test is a system call.
#ifdef BRISENDA_THREAD_CHECKS
void assertMainThread(std::source_location where)
{
    check(isMainThread(), "main thread", where);
}

void assertEngineThread(std::source_location where)
{
    check(t_role == ThreadRole::Engine, "engine thread", where);
}

void assertRenderThread(std::source_location where)
{
    check(t_role == ThreadRole::TileRender, "tile render thread", where);
}
#else
void assertMainThread(std::source_location) { }
void assertEngineThread(std::source_location) { }
void assertRenderThread(std::source_location) { }
#endif

} // namespace platform
