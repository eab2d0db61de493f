#pragma once
#include <cstdint>

class CWebView;

// A unit of work for the engine thread. The sender allocates it with new,
// fills it and sends it; from then on the record belongs to the queue.
struct EngineCommand {
    static constexpr uint32_t typeCount = 117; // valid types are 0 .. 116
    static constexpr uint32_t unsetType = 117;

    CWebView* window = nullptr; // null for process-wide commands
    uint32_t type = unsetType;
    void* payload = nullptr;    // owner fixed per type by EngineCommandTable
    uint8_t sync = 0;           // 1 while a sender waits for this record
};
