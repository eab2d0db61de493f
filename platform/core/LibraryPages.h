#pragma once
#include <cstddef>

namespace platform {

// Hands back the resident pages of the read-only data of every loaded
// library whose file name contains `namePart` (a segment that is neither
// writable, executable nor relocated): the file's contents stay where they
// are, and what is read again later comes back page by page from the file.
// For data a one-off pass has read through. Answers the bytes handed back.
size_t releaseLibraryDataPages(const char* namePart);

// Hands back the resident pages of the relocation tables of every loaded
// object, the program's own too: the loader read them when the object came
// in and reads them no more (calls bound on first use read theirs once, page
// by page from the file). Answers the bytes handed back.
size_t releaseRelocationTables();

} // namespace platform
