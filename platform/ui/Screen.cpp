/*
 * Keeps the process's one Screen and filters what its setters are given.
 */
#include "platform/ui/Screen.h"

namespace ui {

Screen& Screen::mainScreen()
{
    static Screen screen;
    return screen;
}

Rect Screen::applicationFrame() const
{
    double bar = statusBarHeight();
    return Rect(0, bar, m_size.width(), m_size.height() - bar);
}

// Just two scales exist: 1.5 becomes 1, and 3 becomes 2.
void Screen::setScale(double scale) { m_scale = scale >= 2.0 ? 2.0 : 1.0; }

void Screen::setSize(Size size)
{
    // An empty or negative size leaves the old one in place.
    if (size.width() > 0 && size.height() > 0)
        m_size = size;
}

void Screen::reset()
{
    m_size = Size(768, 1024);
    m_scale = 1.0;
    m_statusBarHidden = false;
}

} // namespace ui
