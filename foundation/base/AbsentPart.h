#pragma once

// A part the road needs that this build does not have yet (the local page
// source, the navigation model, the form store): the first use of each logs
// one line on stderr (what is missing and what the user misses), so the dead
// end is seen, not silent. Any thread.
void noteAbsentPart(const char* part, const char* consequence);
