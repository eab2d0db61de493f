#pragma once

// Start-up: the page kinds, the "PageManager" and "Addressbar" controllers
// and where confirmed store links go. Before the command bus is built.
void registerPageControllers();
