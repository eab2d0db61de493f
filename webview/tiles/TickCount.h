#pragma once
#include <cstdint>

// Milliseconds on the system clock (platform::Clock, so the test clock moves
// it), counted from a base of ten times the process's elapsed clock ticks
// taken at the first call; wraps modulo 2^32.
uint32_t tickCountMs();

// Tests: the value the clock answers now becomes `value` (to cross 2^32).
void setTickCountForTesting(uint32_t value);
