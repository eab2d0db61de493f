#pragma once

// The navigation start page's parts on the engine side: its tags' controllers,
// the model behind the engine window's navigation commands and the visit
// record, the repaint of every shown grid after a change. Engine thread, at
// start-up after ElementHost::install().
namespace NavigationPage {
void install();
// Repaints the grid ("vq_mynavi") of every page that shows one.
void repaintGrids();
}
