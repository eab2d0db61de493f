#pragma once

// Registers the system's own local schemes with the engine, so that http and
// https pages cannot load them: "local", and every one-letter scheme (the
// scheme factory reads "c:/path" as a local file, as on systems with drive
// letters). The pictures the system paints for its own pages ("vqimg") are
// no local scheme: a store page opened at its "ext:" address has no right to
// local loads, and the network manager answers them only inside store pages.
// Engine thread; once per process.
void registerLocalSchemes();
