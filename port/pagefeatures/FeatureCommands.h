#pragma once
#include <QString>
#include <cstdint>

// Engine command 62, sent synchronously: the shell reads matchCount back.
struct FindRequest {
    QString text;
    uint8_t caseSensitive = 0;
    uint8_t noHighlight = 0;
    uint8_t selectFirst = 0;
    uint8_t limit = 0; // 0: no limit
    int matchCount = 0;
};

// Engine command 105, sent synchronously.
struct NaviRequest {
    int op = 0;
    int index = 0;
    QString title;
    QString url;
    int8_t* result = nullptr; // may be null
    uint8_t replace = 0;
};

// Engine command 113 (no window, synchronous): the navigation model as the
// shell may read it; the sender keeps the record.
struct NaviSnapshot {
    struct Slot {
        QString url;
        QString title;
        int type = -1; // 0 fixed, 1 ranked, -1: the slot shows nothing
    };
    int slotCount = 10;
    Slot entries[10];
    int lastClickedSlot = 0;
};

// Engine command 88.
struct ElementAnswer {
    int type = 0;
    int value = 0;
};
