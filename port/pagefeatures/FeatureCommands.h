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

// Engine command 88.
struct ElementAnswer {
    int type = 0;
    int value = 0;
};
