#pragma once
#include <cstdint>

// The one table of window-command ids: for every id its name (for logs and
// traces), whether it is sent synchronously and how its payload is freed.
// Rows without a free function carry nothing or a small value.
//
// Adding an id: add it to wcmd::Id and one row to the table in
// WindowCommandTable.cpp (its payload record goes into WindowCommands.h);
// registerWindowCommandPayloads()
// gives its free function to the bridge, so an undelivered or cancelled
// command never leaks.
struct WindowCommandInfo {
    int32_t id;
    const char* name;
    bool synchronous;              // sent as a round trip; the sender owns the payload
    void (*freePayload)(void* p);  // null: no heap payload
};

// The row of an id, or null.
const WindowCommandInfo* windowCommandInfo(int32_t id);
// Whether the id is sent as a round trip (its sender keeps the payload).
bool isSynchronousWindowCommand(int32_t id);
// Frees a payload by its id's rule (nothing for ids without a heap payload).
// Receivers use it for what they were handed.
void freeWindowCommandPayload(int32_t id, void* payload);
// Installs every row's free function as the bridge's payload rule
// (ShellThread::registerPayloadFree). Start-up, before the engine starts.
void registerWindowCommandPayloads();
