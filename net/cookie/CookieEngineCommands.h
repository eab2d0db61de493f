#pragma once

// Registers engine command 26: every cookie is deleted, in memory and on disk.
// Start-up calls it before the engine thread starts.
void registerCookieEngineCommands();
