#pragma once

// Probe and trace lines for developers. Off unless BRISENDA_VERBOSE is set
// to anything but "0" or empty, or --verbose turns it on; when on, lines go
// to standard error.
namespace platform {

bool debugLogEnabled();
void setDebugLogEnabled(bool enabled);
void debugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace platform
