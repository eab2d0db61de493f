#pragma once

// Main thread: ends every running first-picture fade-in of the tiles at once,
// as if it had run out. For the snapshot, which has no one to show a fade to
// and would otherwise wait it out.
void settleTileFadeIns();
