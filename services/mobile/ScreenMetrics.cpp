#include "services/mobile/ScreenMetrics.h"

namespace {
std::function<ScreenFrame()>& frameSource()
{
    static std::function<ScreenFrame()> source;
    return source;
}
}

void ScreenMetrics::setFrameSource(std::function<ScreenFrame()> source)
{
    frameSource() = std::move(source);
}

ScreenMetrics& ScreenMetrics::instance()
{
    static ScreenMetrics metrics(frameSource() ? frameSource()() : ScreenFrame {});
    return metrics;
}

ScreenMetrics::ScreenMetrics(const ScreenFrame& frame)
{
    m_width = int(frame.width);
    m_height = int(frame.height);
    if (frame.scale > 1) {
        m_scale = float(frame.scale);
        m_width = int(m_width * frame.scale);
        m_height = int(m_height * frame.scale);
    }
}
