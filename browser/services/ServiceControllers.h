#pragma once

// Registers the bus controllers of the server services ("Upgrade", "Stats")
// with the command bus. Start-up calls it before the bus is built.
void registerServiceControllers();
