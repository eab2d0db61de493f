#pragma once
#include <functional>

// The page engine's notion of its main thread. Here that is the engine thread,
// not the process's main thread (see platform::isMainThread for that one).

// Records the calling thread as the engine's main thread and how to post to
// it. Runs once, from engine command 0 on the engine thread.
void initializeMainThreadPort(std::function<void(std::function<void()>)> performOnThread);
// True on the engine thread once the port is initialised (the engine's own
// main thread, not platform::isMainThread).
bool isEngineMainThread();
// Runs the call on the engine thread, later (never inline), in the order of
// the calls. Calls made before the port is initialised run once it is.
void callOnMainThread(std::function<void()> call);
