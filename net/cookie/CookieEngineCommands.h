#pragma once

// Registers the engine commands of the cookie store: 1 (shutdown) saves every
// unsaved domain and deletes the store when it exists, 26 deletes every
// cookie, in memory and on disk. Start-up calls it before the engine thread
// starts.
void registerCookieEngineCommands();
