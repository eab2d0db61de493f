#pragma once
#include "foundation/startup/IWebCoreShellSteps.h"

// How long the exit waits for the engine thread to end (real time).
constexpr double kEngineStopSeconds = 5;

// The one-time start of the engine side, on the main thread, in this order:
// documents folder as current folder, the bundle's data folders copied when
// missing, screen size and scale into the core context, the shell-thread
// bridge (with the main thread's re-entry helper), the settings manager, the
// engine thread (returns once engine command 0 has run there), the bridge into
// the core context, mobile information, the resource configuration's local
// strings into the core context, the web view wrapper pool and the statistics
// service. Later calls return at once. Returns 0.
int startWebCoreShell(IWebCoreShellSteps& steps);

// Teardown: the prebuilt web view wrappers, the favicon store, the engine
// thread (stopped, so no engine code still reads the settings), the settings
// manager (saved when it has unsaved changes) and the shared tile caches.
void shutdownWebCoreShell(IWebCoreShellSteps& steps);

// Whether startWebCoreShell has run in this process.
bool webCoreShellStarted();
