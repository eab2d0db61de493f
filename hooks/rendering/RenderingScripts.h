#pragma once

// The rendering hooks' parts of the page-hooks script: marks on elements
// with click or mousedown listeners, the throttled report of page changes
// after load (a style pass follows), and the advertisement comments. With
// scripts off none of them runs. Registered once at start-up.
namespace RenderingScripts {

void install();

// How long page changes gather before one report (milliseconds).
inline constexpr int kChangeThrottleMs = 500;

} // namespace RenderingScripts
