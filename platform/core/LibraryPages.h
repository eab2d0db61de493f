#pragma once
#include <cstddef>

namespace platform {

// Hands back the resident pages of the read-only data of every loaded
// library whose file name contains `namePart` (a segment that is neither
// writable, executable nor relocated): the file's contents stay where they
// are, and what is read again later comes back page by page from the file.
// For data a one-off pass has read through. Answers the bytes handed back.
size_t releaseLibraryDataPages(const char* namePart);

} // namespace platform
