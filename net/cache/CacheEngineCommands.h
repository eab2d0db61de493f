#pragma once

// Registers the cache commands of the engine thread: 27 clears the page and
// sub-resource disk caches and then empties the engine's in-memory caches
// without storing, 29 clears the favicons with their files. Start-up calls it
// before the engine thread starts.
void registerCacheEngineCommands();

// The engine binding installs how its in-memory caches are emptied (the
// network layer cannot reach the page engine itself).
void setEngineCacheEmptier(void (*emptier)());
