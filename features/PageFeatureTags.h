#pragma once

// Engine start, after the element host: the controllers of the app box, the
// app items, the home tabs and the command element with its ad slots.
void registerPageFeatureTags();
