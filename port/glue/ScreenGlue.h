#pragma once
#include <QString>

// Scripts see the device screen, not the engine's offscreen one: screen.width,
// height, availWidth and availHeight answer the main screen's application
// frame, whatever the widget.
namespace ScreenGlue {
QString scriptPart();
}
