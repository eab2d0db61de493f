#pragma once
#include "foundation/thread/Payload.h"

#include <cstdint>
#include <memory>

class CWebView;

// A unit of work for the engine thread. The sender allocates it with new,
// fills it and sends it; from then on the record belongs to the queue. What
// it carries is typed: a small value, or a record (owned by the command and
// freed with it, or borrowed from a synchronous sender, who reads the answer
// from it).
struct EngineCommand {
    static constexpr uint32_t typeCount = 117; // valid types are 0 .. 116
    static constexpr uint32_t unsetType = 117;

    CWebView* window = nullptr; // null for process-wide commands
    uint32_t type = unsetType;
    intptr_t value = 0;
    std::unique_ptr<Payload> payload;
    uint8_t sync = 0;           // 1 while a sender waits for this record

    template<typename T>
    T* payloadAs() const { return ::payloadAs<T>(payload); }
};
