#pragma once

// Registers the system's own local schemes with the engine, so that http and
// https pages cannot load them: "local", and every one-letter scheme (the
// scheme factory reads "c:/path" as a local file, as on systems with drive
// letters). Engine thread; once per process.
void registerLocalSchemes();
