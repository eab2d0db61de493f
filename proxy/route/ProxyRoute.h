#pragma once

// Registers the proxy road with the network stack's resource-handle start
// (engine thread, at start-up). Without it every load goes direct.
void installProxyRoute();
