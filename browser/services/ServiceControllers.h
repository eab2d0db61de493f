#pragma once

// Registers the bus controllers of the server services ("Upgrade", "Stats")
// with the command bus, where no class is registered under the name yet.
// Start-up calls it before the bus is built.
void registerServiceControllers();
