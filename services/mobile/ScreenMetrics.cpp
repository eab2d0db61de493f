/*
 * Takes the frame from an injected source, or from the main screen when none is set, and turns it
 * into a whole-number size.
 */
#include "services/mobile/ScreenMetrics.h"

#include "platform/ui/Screen.h"

namespace {
std::function<ScreenFrame()>& frameSource()
{
    // A function-local static is constructed on first call, so it is ready even during static
    // initialisation.
    static std::function<ScreenFrame()> source;
    return source;
}
}

ScreenFrame ScreenMetrics::mainScreenFrame()
{
    const ui::Screen& screen = ui::Screen::mainScreen();
    const ui::Rect frame = screen.applicationFrame();
    return { frame.width(), frame.height(), screen.scale() };
}

void ScreenMetrics::setFrameSource(std::function<ScreenFrame()> source)
{
    frameSource() = std::move(source);
}

ScreenMetrics& ScreenMetrics::instance()
{
    static ScreenMetrics metrics(frameSource() ? frameSource()() : mainScreenFrame());
    return metrics;
}

ScreenMetrics::ScreenMetrics(const ScreenFrame& frame)
{
    m_width = int(frame.width);
    m_height = int(frame.height);
    if (frame.scale > 1) {
        m_scale = float(frame.scale);
        // Scales the already truncated points: a width of 767.5 at scale 2 gives 1534, not 1535.
        m_width = int(m_width * frame.scale);
        m_height = int(m_height * frame.scale);
    }
}
