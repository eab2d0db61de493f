#pragma once

// Installs the system's rules inside the page engine: the per-page hooks
// factory, the response rewriters and the page-hooks reports. Once, on the
// engine thread, before the first page.
void installEngineHooks();
