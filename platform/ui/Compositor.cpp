/*
 * Lays the window out, then renders its layer tree into an image sized from the main screen.
 */
#include "platform/ui/Compositor.h"

#include <cmath>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace ui {

QImage Compositor::compose(Window& window)
{
    // Holds a reference so the window outlives any code that layout or drawing runs.
    RefPtr<Window> keep(&window);
    window.layoutIfNeeded();
    const Screen& screen = Screen::mainScreen();
    const double scale = screen.scale();
    QImage image(int(std::lround(screen.bounds().width() * scale)), int(std::lround(screen.bounds().height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    // What no view covers is black, as on the device.
    image.fill(Qt::black);
    {
        // The block destroys the context, ending its painter, before the image is returned.
        GraphicsContext context(image, scale);
        window.layer()->renderAsSublayer(context, 1.0);
    }
    return image;
}

} // namespace ui
