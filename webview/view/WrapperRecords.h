#pragma once
#include "port/window/WindowCommands.h"

#include <QRect>
#include <QString>
#include <cstdint>

// Payloads of the engine commands the tab's wrapper sends that no engine
// header declares yet (the navigation page, text insertion, page properties,
// the free-copy menu's size). The engine side reads them; the dispatcher frees them
// by their type's rule.

// Command 17 carries the engine's ViewRectRequest.
#include "port/view/ViewCommands.h"

// Command 34: text for the focused field; mode 10000 inserts it.
struct TextInsertRecord {
    QString text;
    int32_t mode = 10000;
};

// Command 105: one navigation-page operation. `result` is the caller's byte
// (ops 2 and 4): 1 done, -1 failed.
struct MyNaviRecord {
    int32_t op = 0;
    int32_t index = 0;
    QString title;
    QString url;
    int8_t* result = nullptr;
    uint8_t replace = 0;
};

// Command 13's PagePropertiesRecord is the engine side's (WindowCommands.h).

// Command 104's MenuSizeRecord is the port's.
#include "port/window/PortEngineCommands.h"
