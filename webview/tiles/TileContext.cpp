#include "webview/tiles/TileContext.h"

#include "platform/ui/Screen.h"

#include <atomic>
#include <cmath>

namespace {
std::atomic<int> s_live { 0 };
}

int TileContext::liveCount() { return s_live.load(); }

double TileContext::pixelsPerPoint() { return ui::Screen::mainScreen().scale() > 0 ? ui::Screen::mainScreen().scale() : 1.0; }

QSize TileContext::pixelSize(double width, double height)
{
    const double s = pixelsPerPoint();
    return QSize(std::max(1, int(std::ceil(s * int(width)))), std::max(1, int(std::ceil(s * int(height)))));
}

TileContext::TileContext(double width, double height, bool clear)
    : m_image(pixelSize(width, height), QImage::Format_ARGB32_Premultiplied)
    , m_screenScale(pixelsPerPoint())
{
    if (clear)
        m_image.fill(Qt::transparent);
    begin();
}

TileContext::TileContext(QImage image)
    : m_image(std::move(image))
    , m_screenScale(pixelsPerPoint())
{
    begin();
}

void TileContext::begin()
{
    // A batch mostly copies a tile's pixels in: its painter begins only when
    // something draws through it.
    m_context = std::make_unique<ui::GraphicsContext>(m_image, m_screenScale, ui::GraphicsContext::Begin::OnFirstUse);
    // The engine paints a tile as it paints into a fresh painter: the same
    // image scaling and edges as one direct paint of the area.
    m_context->setRenderHint(QPainter::Antialiasing, false);
    m_context->setRenderHint(QPainter::SmoothPixmapTransform, false);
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
