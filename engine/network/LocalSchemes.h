#pragma once

// Registers the system's own local schemes with the engine, so that http and
// https pages cannot load them: "local", and every one-letter scheme (the
// scheme factory reads "c:/path" as a local file, as on systems with drive
// letters), and "vqimg" (pictures the system paints for its own pages).
// Engine thread; once per process.
void registerLocalSchemes();
