#pragma once

namespace platform {

// Hands the C allocator's free memory back to the system once the process
// has been quiet a moment: the give-back runs on the main loop a second after
// the last request, so a burst of requests (every idle layer of every tab)
// gives back once. Main thread.
void giveBackFreeHeapWhenQuiet();

} // namespace platform
