#pragma once
#include <QImage>

namespace ui {

class Window;

// Draws a window's view and layer tree into one premultiplied-ARGB image of
// the screen's pixel size (points × scale), after running pending layout.
// What the presenter shows and what --snapshot writes.
class Compositor {
public:
    static QImage compose(Window& window);
};

} // namespace ui
