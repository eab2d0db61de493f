/*
 * Keeps a backdrop view under the zooming content of a scroll view, filled with a plain colour or
 * a repeated two-colour checkerboard. The two background setters each undo the other's mode: one
 * removes the pattern, the other makes the colour transparent. At layout the backdrop takes the
 * frame of the delegate's zoomed view, which is how it follows the content.
 */
#include "webview/view/TileBackdropScrollView.h"

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/controls/ScrollMotion.h"

#include <QImage>
#include <QPainter>
#include <cmath>

void TileBackdropView::setPattern(std::optional<QBrush> pattern)
{
    m_pattern = std::move(pattern);
    setNeedsDisplay();
}

void TileBackdropView::drawRect(ui::GraphicsContext& context, const ui::Rect& rect)
{
    if (m_pattern)
        context.painter().fillRect(rect, *m_pattern);
}

TileBackdropScrollView::TileBackdropScrollView(const ui::Rect& frame)
    : ui::ScrollView(frame)
{
    m_gridView = ui::makeRef<TileBackdropView>(frame);
    addSubview(m_gridView);
}

void TileBackdropScrollView::setBackColor(const ui::Color& color)
{
    // m_gridColor is left alone, so getGridColor still answers the last grid's colours afterwards.
    m_gridView->setPattern(std::nullopt);
    m_gridView->setBackgroundColor(color);
}

void TileBackdropScrollView::setGridBackground(const ui::Color& first, const ui::Color& second)
{
    m_gridColor = { first, second };
    m_gridView->setBackgroundColor(ui::Color(Qt::transparent));
    m_gridView->setPattern(checkerboard(first, second));
}

QBrush TileBackdropScrollView::checkerboard(const ui::Color& first, const ui::Color& second, double scale)
{
    QImage tile(16, 16, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tile);
    painter.fillRect(0, 0, 8, 8, first);
    painter.fillRect(8, 8, 8, 8, first);
    painter.fillRect(8, 0, 8, 8, second);
    painter.fillRect(0, 8, 8, 8, second);
    painter.end();
    QBrush brush(tile);
    // The inverse scale keeps the squares' size under a zoom: at scale 2 an 8 unit square shrinks
    // to 4, which shows as 8 again. The scale must not be 0.
    if (std::fabs(scale - 1.0) > 0.001)
        brush.setTransform(QTransform::fromScale(1 / scale, 1 / scale));
    return brush;
}

void TileBackdropScrollView::layoutSubviews()
{
    if (delegate()) {
        // With no zoomed view the backdrop keeps its last frame.
        if (ui::View* zoomed = delegate()->viewForZoomingInScrollView(*this))
            m_gridView->setFrame(zoomed->frame());
    }
    ui::ScrollView::layoutSubviews();
}

VqWebScrollView::VqWebScrollView(const ui::Rect& frame)
    : TileBackdropScrollView(frame)
{
    setBackgroundColor(ui::Color(Qt::gray));
    setContentSize(frame.size());
    setDecelerationRate(ui::ScrollMotion::NormalDecelerationRate);
    setMaximumZoomScale(6.0);
    setBackColor(ui::Color(Qt::white));
}
