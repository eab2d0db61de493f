#pragma once
#include <cstdint>

// The table of window-command ids, made from the one list of window events
// (WindowEvents.h): for every id its name (for logs and traces) and whether
// it is sent synchronously. Adding an id: add it to wcmd::Id and one line to
// the list; its record goes into WindowCommands.h.
struct WindowCommandInfo {
    int32_t id;
    const char* name;
    bool synchronous; // sent as a round trip; the sender keeps the record
};

// The row of an id, or null.
const WindowCommandInfo* windowCommandInfo(int32_t id);
// Whether the id is sent as a round trip (its sender keeps the record).
bool isSynchronousWindowCommand(int32_t id);
