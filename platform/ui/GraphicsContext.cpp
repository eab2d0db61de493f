#include "platform/ui/GraphicsContext.h"

#include <QLinearGradient>
#include <algorithm>
#include <cmath>

namespace ui {

GraphicsContext::GraphicsContext(QImage& target, double scale)
    : m_scale(scale > 0 ? scale : 1.0)
{
    if (target.format() != QImage::Format_ARGB32_Premultiplied)
        target = target.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    m_ownedPainter = std::make_unique<QPainter>(&target);
    m_painter = m_ownedPainter.get();
    m_clipIsItsBox = true;
    m_painter->setRenderHint(QPainter::Antialiasing, true);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    m_painter->scale(m_scale, m_scale);
}

GraphicsContext::GraphicsContext(QPainter& painter)
    : m_painter(&painter)
{
}

GraphicsContext::~GraphicsContext()
{
    if (m_ownedPainter)
        m_ownedPainter->end();
}

std::unique_ptr<GraphicsContext> GraphicsContext::createBitmapContext(Size size, double scale)
{
    if (scale <= 0)
        scale = 1.0;
    int w = std::max(1, int(std::ceil(size.width() * scale)));
    int h = std::max(1, int(std::ceil(size.height() * scale)));
    auto image = std::make_unique<QImage>(w, h, QImage::Format_ARGB32_Premultiplied);
    image->fill(Qt::transparent);
    auto ctx = std::make_unique<GraphicsContext>(*image, scale);
    ctx->m_ownedImage = std::move(image);
    return ctx;
}

RefPtr<Image> GraphicsContext::makeImage() const
{
    if (!m_ownedImage)
        return nullptr;
    // Copy so later drawing does not change the image handed out.
    return Image::imageWithQImage(m_ownedImage->copy(), m_scale);
}

void GraphicsContext::saveGState() { m_painter->save(); }
void GraphicsContext::restoreGState() { m_painter->restore(); }

void GraphicsContext::translateCTM(double tx, double ty) { m_painter->translate(tx, ty); }
void GraphicsContext::scaleCTM(double sx, double sy) { m_painter->scale(sx, sy); }
void GraphicsContext::rotateCTM(double radians) { m_painter->rotate(radians * 180.0 / M_PI); }
void GraphicsContext::concatCTM(const AffineTransform& t) { m_painter->setWorldTransform(t, true); }
AffineTransform GraphicsContext::ctm() const { return m_painter->worldTransform(); }

void GraphicsContext::clipToRect(const Rect& r)
{
    if (m_painter->worldTransform().type() > QTransform::TxScale)
        m_clipIsItsBox = false;
    m_painter->setClipRect(r, Qt::IntersectClip);
}

void GraphicsContext::clipToPath()
{
    m_clipIsItsBox = false;
    m_painter->setClipPath(m_path, Qt::IntersectClip);
    m_path = QPainterPath();
}

Rect GraphicsContext::clipBoundingBox() const
{
    if (m_painter->hasClipping())
        return m_painter->clipBoundingRect();
    QPaintDevice* device = m_painter->device();
    Rect whole(0, 0, device->width(), device->height());
    return m_painter->worldTransform().inverted().mapRect(whole);
}

void GraphicsContext::setFillColor(const Color& c) { m_fill = QBrush(c); }
void GraphicsContext::setStrokeColor(const Color& c) { m_stroke.setColor(c); }
void GraphicsContext::setLineWidth(double w) { m_stroke.setWidthF(w); }
void GraphicsContext::setAlpha(double a) { m_painter->setOpacity(std::clamp(a, 0.0, 1.0)); }
void GraphicsContext::setShouldAntialias(bool on) { m_painter->setRenderHint(QPainter::Antialiasing, on); }

void GraphicsContext::setFillPattern(const RefPtr<Image>& image)
{
    if (!image)
        return;
    QBrush brush(image->qimage());
    // The pattern is in points, the bitmap in pixels.
    brush.setTransform(QTransform::fromScale(1.0 / image->scale(), 1.0 / image->scale()));
    m_fill = brush;
}

void GraphicsContext::setCopyBlend(bool copy)
{
    m_painter->setCompositionMode(copy ? QPainter::CompositionMode_Source : QPainter::CompositionMode_SourceOver);
}

void GraphicsContext::fillRect(const Rect& r) { m_painter->fillRect(r, m_fill); }

void GraphicsContext::strokeRect(const Rect& r)
{
    m_painter->save();
    m_painter->setPen(m_stroke);
    m_painter->setBrush(Qt::NoBrush);
    m_painter->drawRect(r);
    m_painter->restore();
}

void GraphicsContext::clearRect(const Rect& r)
{
    m_painter->save();
    m_painter->setCompositionMode(QPainter::CompositionMode_Clear);
    m_painter->fillRect(r, Qt::transparent);
    m_painter->restore();
}

void GraphicsContext::fillEllipseInRect(const Rect& r)
{
    QPainterPath p;
    p.addEllipse(r);
    m_painter->fillPath(p, m_fill);
}

void GraphicsContext::strokeEllipseInRect(const Rect& r)
{
    QPainterPath p;
    p.addEllipse(r);
    m_painter->strokePath(p, m_stroke);
}

void GraphicsContext::beginPath() { m_path = QPainterPath(); }
void GraphicsContext::moveToPoint(double x, double y) { m_path.moveTo(x, y); }
void GraphicsContext::addLineToPoint(double x, double y) { m_path.lineTo(x, y); }
void GraphicsContext::addRect(const Rect& r) { m_path.addRect(r); }
void GraphicsContext::addEllipseInRect(const Rect& r) { m_path.addEllipse(r); }
void GraphicsContext::addRoundedRect(const Rect& r, double radius) { m_path.addRoundedRect(r, radius, radius); }
void GraphicsContext::closePath() { m_path.closeSubpath(); }

void GraphicsContext::fillPath()
{
    m_painter->fillPath(m_path, m_fill);
    m_path = QPainterPath();
}

void GraphicsContext::strokePath()
{
    m_painter->strokePath(m_path, m_stroke);
    m_path = QPainterPath();
}

void GraphicsContext::drawImage(const Rect& r, const Image& image)
{
    if (r.isEmpty())
        return;
    if (image.isStretchable()) {
        drawNinePatch(r, image);
        return;
    }
    m_painter->drawImage(r, image.qimage());
}

void GraphicsContext::drawImage(const Rect& r, const QImage& image)
{
    if (!r.isEmpty() && !image.isNull())
        m_painter->drawImage(r, image);
}

void GraphicsContext::drawNinePatch(const Rect& r, const Image& image)
{
    const QImage& px = image.qimage();
    const double s = image.scale();
    // Caps in pixels; the stretched middle is one pixel column (row) when a cap is set.
    int lp = std::min(int(image.leftCapWidth() * s), px.width());
    int tp = std::min(int(image.topCapHeight() * s), px.height());
    int mw = lp > 0 ? std::min(int(s), px.width() - lp) : px.width();
    int mh = tp > 0 ? std::min(int(s), px.height() - tp) : px.height();
    int rp = lp > 0 ? px.width() - lp - mw : 0;
    int bp = tp > 0 ? px.height() - tp - mh : 0;
    if (lp == 0) mw = px.width();
    if (tp == 0) mh = px.height();

    const int sx[3] = { 0, lp, lp + mw };
    const int sw[3] = { lp, mw, rp };
    const int sy[3] = { 0, tp, tp + mh };
    const int sh[3] = { tp, mh, bp };
    const double dl = lp / s, dr = rp / s, dt = tp / s, db = bp / s;
    const double dx[3] = { r.left(), r.left() + dl, r.right() - dr };
    const double dw[3] = { dl, std::max(0.0, r.width() - dl - dr), dr };
    const double dy[3] = { r.top(), r.top() + dt, r.bottom() - db };
    const double dh[3] = { dt, std::max(0.0, r.height() - dt - db), db };
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            if (sw[col] <= 0 || sh[row] <= 0 || dw[col] <= 0 || dh[row] <= 0)
                continue;
            m_painter->drawImage(Rect(dx[col], dy[row], dw[col], dh[row]), px,
                                 QRectF(sx[col], sy[row], sw[col], sh[row]));
        }
    }
}

void GraphicsContext::drawLinearGradient(const std::vector<Color>& colors, const std::vector<double>& locations,
                                         Point start, Point end)
{
    if (colors.empty())
        return;
    QLinearGradient g(start, end);
    for (size_t i = 0; i < colors.size(); ++i) {
        double at = i < locations.size() ? locations[i]
                                         : (colors.size() == 1 ? 0.0 : double(i) / double(colors.size() - 1));
        g.setColorAt(std::clamp(at, 0.0, 1.0), colors[i]);
    }
    m_painter->fillRect(clipBoundingBox(), QBrush(g));
}

void GraphicsContext::drawText(const QString& text, const Rect& r, const QFont& font, const Color& color, int flags)
{
    m_painter->save();
    m_painter->setFont(font);
    m_painter->setPen(color);
    m_painter->drawText(r, flags, text);
    m_painter->restore();
}

} // namespace ui
