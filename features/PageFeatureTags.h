#pragma once

// Engine start, after the element host: the controllers of the app box, the
// app items and the home tabs.
void registerPageFeatureTags();
