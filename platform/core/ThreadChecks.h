#pragma once
#include <cstdint>
#include <source_location>

namespace platform {

// What the calling thread is, for the ownership checks below. Threads mark
// themselves when they start; every other thread is None.
enum class ThreadRole : uint8_t { None, Engine, TileRender };
void setCurrentThreadRole(ThreadRole role);
ThreadRole currentThreadRole();

// At the entries of objects that belong to one thread. In builds with thread
// checks (Debug, or BRISENDA_THREAD_CHECKS) a call from another thread
// aborts, naming the entry; in other builds they do nothing.
void assertMainThread(std::source_location where = std::source_location::current());
void assertEngineThread(std::source_location where = std::source_location::current());
void assertRenderThread(std::source_location where = std::source_location::current());

} // namespace platform
