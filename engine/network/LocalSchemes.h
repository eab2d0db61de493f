#pragma once

// Registers the system's own local schemes ("local") with the engine, so that
// http and https pages cannot load them. Engine thread; once per process.
void registerLocalSchemes();
