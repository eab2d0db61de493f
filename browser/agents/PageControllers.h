#pragma once

// The makers of both page kinds for the page manager: 1 own engine, 0 the
// system web view.
void registerPageAgents();

// Start-up: the page kinds, the "PageManager" and "Addressbar" controllers
// and where confirmed store links go. Before the command bus is built.
void registerPageControllers();
