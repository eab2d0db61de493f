#pragma once

// Registers the engine commands of the page features with the port's table
// (called by registerPortEngineCommands).
void registerFeatureEngineCommands();
