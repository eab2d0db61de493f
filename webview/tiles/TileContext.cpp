#include "webview/tiles/TileContext.h"

#include "platform/ui/Screen.h"

#include <atomic>
#include <cmath>

namespace {
std::atomic<int> s_live { 0 };
}

int TileContext::liveCount() { return s_live.load(); }

TileContext::TileContext(double width, double height, bool clear)
    : m_screenScale(ui::Screen::mainScreen().scale() > 0 ? ui::Screen::mainScreen().scale() : 1.0)
{
    const int w = int(width);
    const int h = int(height);
    m_image = QImage(std::max(1, int(std::ceil(m_screenScale * w))), std::max(1, int(std::ceil(m_screenScale * h))),
                     QImage::Format_ARGB32_Premultiplied);
    if (clear)
        m_image.fill(Qt::transparent);
    m_context = std::make_unique<ui::GraphicsContext>(m_image, m_screenScale);
    // The engine paints a tile as it paints into a fresh painter: the same
    // image scaling and edges as one direct paint of the area.
    m_context->painter().setRenderHint(QPainter::Antialiasing, false);
    m_context->painter().setRenderHint(QPainter::SmoothPixmapTransform, false);
    ++s_live;
}

TileContext::~TileContext()
{
    --s_live;
}

void TileContext::end()
{
    m_context.reset();
}

ui::RefPtr<ui::Image> TileContext::finish(double pixelsPerPoint)
{
    end();
    return ui::Image::imageWithQImage(m_image, pixelsPerPoint);
}
