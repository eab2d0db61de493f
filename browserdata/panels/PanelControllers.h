#pragma once

// Start-up: the "BookmarkHistory" and "Setting" controllers and the list
// cell of the address suggestions. Before the command bus is built.
void registerPanelControllers();
