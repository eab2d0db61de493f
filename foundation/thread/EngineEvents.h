#pragma once
#include <cstdint>

// Payload of engine command 5: eight 32-bit words.
struct EngineKeyEvent {
    enum : int32_t { KeyDown = 256, KeyUp = 512 };

    EngineKeyEvent(int32_t type, int32_t keyCode, int32_t extra1, int32_t extra2, int32_t extra3)
        : type(type), keyCode(keyCode), extra1(extra1), extra2(extra2), extra3(extra3)
    {
    }

    int32_t type;
    int32_t reserved1 = 0;
    int32_t reserved2 = 0;
    int32_t keyCode;
    int32_t extra1;
    int32_t reserved5 = 0;
    int32_t extra2;
    int32_t extra3;
};

struct EnginePoint {
    int32_t x = 0;
    int32_t y = 0;
};

// Payload of engine command 6: one pointer event.
struct EngineEventRecord {
    // Kinds the engine window acts on.
    enum : int32_t { TouchDown = 1, TouchUp = 2, LongPress = 32, DoubleTap = 128, Move = 16 };
    enum : int32_t { LongPressFlag = 16 };

    EngineEventRecord() = default;
    EngineEventRecord(int32_t type, EnginePoint position, int32_t button, int32_t tapCount, int32_t flags)
        : type(type), position(position), button(button), flags(flags), tapCount(tapCount)
    {
    }

    int32_t type = 0;
    double timestamp = 0; // seconds of the time of day, set by the sender
    EnginePoint position;
    int32_t button = -1;
    int32_t flags = 0;
    int32_t tapCount = 0;
    int32_t reserved1 = 0;
    int32_t reserved2 = 0;
};

// The engine window's third stored record: nine zeroed words.
struct EngineEventState {
    int32_t words[9] = {};
};
