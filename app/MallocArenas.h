#pragma once

// Before any thread starts: the process keeps few malloc arenas. With one
// arena per thread, each tile render thread's arena keeps the tile pictures it
// freed, several MiB a tab that the process never uses again.
void limitMallocArenas();
