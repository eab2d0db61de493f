#include "app/MallocArenas.h"

#include <malloc.h>

void limitMallocArenas()
{
    // Two kept the least of one, two and four arenas with 15 tabs open.
    mallopt(M_ARENA_MAX, 2);
}
