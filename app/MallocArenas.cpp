#include "app/MallocArenas.h"

#include <malloc.h>

void limitMallocArenas()
{
    // Two kept the least of one, two and four arenas with 15 tabs open.
    mallopt(M_ARENA_MAX, 2);
    // A fixed threshold (glibc's own rises to the largest block freed): tile
    // pictures and other blocks of a quarter MiB and more are mapped on their
    // own and go back to the system when freed, instead of leaving holes in
    // the arenas between the small blocks around them.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}
