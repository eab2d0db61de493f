#pragma once

// Start-up: the controllers of the window's chrome, before the command bus
// is built. A table name nobody registered stays empty: messages to it drop.
void registerChromeControllers();
