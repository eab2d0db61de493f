#pragma once

// Registers engine command 58 (run a context-menu item) with the port's table.
void registerContextMenuCommands();
