#pragma once

namespace platform {

// Hands memory the process holds but does not use back to the system once
// it has been quiet a moment: the C allocator's free memory and the loaded
// libraries' relocation tables (LibraryPages). It runs on the main loop a
// second after the last request, so a burst of requests (every idle layer of
// every tab) gives back once. Main thread.
void giveBackMemoryWhenQuiet();

} // namespace platform
