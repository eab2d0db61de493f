#pragma once
#include <QPoint>
#include <QRect>
#include <QString>

// Payloads of the view and input engine commands (the dispatcher frees them):
// 5 EngineKeyEvent, 6 EngineEventRecord (foundation/thread/EngineEvents.h),
// 17 and 18 ViewRectRequest, 22 ZoomRequest, 56 FocusedTextRequest,
// 93 ScrollRequest. 15, 19 and 21 carry a value; 67, 68, 81, 94 and 115 nothing.
struct ViewRectRequest {
    QRect rect;
};

struct ZoomRequest {
    float zoom = 1.0f;
    bool flag = false;
};

struct FocusedTextRequest {
    QString text;
};

struct ScrollRequest {
    QPoint delta; // view units
};

// Installs the commands in the port's table (part of registerPortEngineCommands).
void registerViewEngineCommands();
