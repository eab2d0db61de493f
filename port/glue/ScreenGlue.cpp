#include "port/glue/ScreenGlue.h"

#include "platform/ui/Screen.h"

QString ScreenGlue::scriptPart()
{
    // The screen is fixed before the first window exists, so the figures can
    // be baked into the part.
    const ui::Rect frame = ui::Screen::mainScreen().applicationFrame();
    const int width = int(frame.width());
    const int height = int(frame.height());
    return QStringLiteral(
        "(function () {"
        "  var answer = { width: %1, height: %2, availWidth: %1, availHeight: %2 };"
        "  Object.keys(answer).forEach(function (name) {"
        "    Object.defineProperty(screen, name, { get: function () { return answer[name]; }, configurable: true });"
        "  });"
        "})();")
        .arg(width)
        .arg(height);
}
