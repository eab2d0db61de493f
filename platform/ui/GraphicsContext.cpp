/*
 * Draws shapes, images, gradients and text through a QPainter, either borrowed from the caller or
 * its own on a QImage. An own painter may start late: until then save levels, transforms, clips
 * and hints are noted in m_noted, and beginPainter replays them. Methods that can work on the
 * notes test m_painter first, while the others go through painter(). Path methods gather into
 * m_path, which filling, stroking or clipping uses up. Fill and stroke settings live in the
 * context, so saveGState and restoreGState do not touch them.
 */
#include "platform/ui/GraphicsContext.h"

#include <QLinearGradient>
#include <algorithm>
#include <cmath>

namespace ui {

GraphicsContext::GraphicsContext(QImage& target, double scale, Begin begin)
    : m_scale(scale > 0 ? scale : 1.0)
{
    // Conversion replaces the caller's image itself, so the caller sees what is drawn. The context
    // keeps a pointer to it, and the image must outlive the context.
    if (target.format() != QImage::Format_ARGB32_Premultiplied)
        target = target.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    m_target = &target;
    m_clipIsItsBox = true;
    Noted first;
    // The base scale lets callers draw in points: at scale 2, a point at (10, 5) lands on pixel
    // (20, 10).
    first.transform.scale(m_scale, m_scale);
    first.hints = QPainter::Antialiasing | QPainter::SmoothPixmapTransform;
    // This bottom entry stays until the painter begins, so m_noted.back() is valid whenever there
    // is no painter.
    m_noted.push_back(std::move(first));
    if (begin == Begin::Now)
        beginPainter();
}

void GraphicsContext::beginPainter()
{
    m_ownedPainter = std::make_unique<QPainter>(m_target);
    m_painter = m_ownedPainter.get();
    // As the painter would be had it begun with the context: the same
    // transformations, clips and save levels, each clip under its own.
    for (size_t level = 0; level < m_noted.size(); ++level) {
        const Noted& noted = m_noted[level];
        if (level > 0)
            m_painter->save();
        m_painter->setRenderHint(QPainter::Antialiasing, noted.hints.testFlag(QPainter::Antialiasing));
        m_painter->setRenderHint(QPainter::SmoothPixmapTransform, noted.hints.testFlag(QPainter::SmoothPixmapTransform));
        // saveGState copies the whole entry, so a level's list starts with the clips of the level
        // below. Only those after them are new; the painter's own save has carried the rest over.
        const size_t inherited = level > 0 ? m_noted[level - 1].clips.size() : 0;
        for (size_t i = inherited; i < noted.clips.size(); ++i) {
            // A clip rectangle is read under the transform in force when it was noted, which may
            // differ from the level's final one set below.
            m_painter->setWorldTransform(noted.clips[i].second);
            m_painter->setClipRect(noted.clips[i].first, Qt::IntersectClip);
        }
        m_painter->setWorldTransform(noted.transform);
    }
    m_noted.clear();
}

QImage* GraphicsContext::targetImage() const
{
    if (m_target)
        return m_target;
    // For a borrowed painter the image is its device, or null if it paints on something else, such
    // as a widget.
    QPaintDevice* device = m_painter->device();
    return device && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
}

double GraphicsContext::alpha() const
{
    // The notes carry no opacity, because setAlpha goes straight to the painter; before one exists
    // the value is 1.
    return m_painter ? m_painter->opacity() : 1.0;
}

void GraphicsContext::setRenderHint(QPainter::RenderHint hint, bool on)
{
    if (m_painter)
        m_painter->setRenderHint(hint, on);
    else
        m_noted.back().hints.setFlag(hint, on);
}

GraphicsContext::GraphicsContext(QPainter& painter)
    : m_painter(&painter)
{
}

GraphicsContext::~GraphicsContext()
{
    // Runs before the members are destroyed, so the painter has let go of an owned image by the
    // time that image is freed.
    if (m_ownedPainter)
        m_ownedPainter->end();
}

std::unique_ptr<GraphicsContext> GraphicsContext::createBitmapContext(Size size, double scale)
{
    if (scale <= 0)
        scale = 1.0;
    // Rounding up keeps a partly covered last pixel: 10.2 points at scale 2 need 21 pixels. The
    // minimum of 1 gives an empty size a valid image.
    int w = std::max(1, int(std::ceil(size.width() * scale)));
    int h = std::max(1, int(std::ceil(size.height() * scale)));
    auto image = std::make_unique<QImage>(w, h, QImage::Format_ARGB32_Premultiplied);
    image->fill(Qt::transparent);
    auto ctx = std::make_unique<GraphicsContext>(*image, scale);
    // Only the pointer moves, not the QImage, so the target address the context already holds
    // stays right.
    ctx->m_ownedImage = std::move(image);
    return ctx;
}

RefPtr<Image> GraphicsContext::makeImage() const
{
    // Only contexts from createBitmapContext own an image; others return null.
    if (!m_ownedImage)
        return nullptr;
    // Copy so later drawing does not change the image handed out.
    return Image::imageWithQImage(m_ownedImage->copy(), m_scale);
}

void GraphicsContext::saveGState()
{
    if (m_painter)
        m_painter->save();
    else
        m_noted.push_back(m_noted.back());
}

void GraphicsContext::restoreGState()
{
    if (m_painter)
        m_painter->restore();
    else if (m_noted.size() > 1)
        m_noted.pop_back();
}

void GraphicsContext::translateCTM(double tx, double ty)
{
    if (m_painter)
        m_painter->translate(tx, ty);
    else
        m_noted.back().transform.translate(tx, ty);
}

void GraphicsContext::scaleCTM(double sx, double sy)
{
    if (m_painter)
        m_painter->scale(sx, sy);
    else
        m_noted.back().transform.scale(sx, sy);
}

// Qt rotates in degrees: pi / 2 becomes 90.
void GraphicsContext::rotateCTM(double radians) { painter().rotate(radians * 180.0 / M_PI); }
// Passing true combines t with the current transform instead of replacing it; t acts on the
// coordinates first.
void GraphicsContext::concatCTM(const AffineTransform& t) { painter().setWorldTransform(t, true); }
AffineTransform GraphicsContext::ctm() const { return m_painter ? m_painter->worldTransform() : m_noted.back().transform; }

void GraphicsContext::clipToRect(const Rect& r)
{
    // Under rotation or shear the clip is no longer an upright rectangle in device pixels, so its
    // bounding box covers more than the clip. restoreGState does not set the flag back.
    if (ctm().type() > QTransform::TxScale)
        m_clipIsItsBox = false;
    if (m_painter)
        m_painter->setClipRect(r, Qt::IntersectClip);
    else
        m_noted.back().clips.emplace_back(r, m_noted.back().transform);
}

void GraphicsContext::clipToPath()
{
    m_clipIsItsBox = false;
    painter().setClipPath(m_path, Qt::IntersectClip);
    // The path is used up, so a caller that also wants to fill or stroke it must build it again.
    m_path = QPainterPath();
}

Rect GraphicsContext::clipBoundingBox() const
{
    if (!m_painter) {
        // As the painter answers: the clips' boxes met in device pixels,
        // mapped back through the transformation.
        const Noted& now = m_noted.back();
        Rect box(0, 0, m_target->width(), m_target->height());
        for (size_t i = 0; i < now.clips.size(); ++i) {
            const Rect r = now.clips[i].second.mapRect(now.clips[i].first);
            // The first clip replaces the image's box and later ones intersect it. At scale 2,
            // clips of x 0 to 50 and 30 to 80 become 0 to 100 and 60 to 160 pixels, meet in 60 to
            // 100, and map back to 30 to 50 points.
            box = i == 0 ? r : box & r;
        }
        return now.transform.inverted().mapRect(box);
    }
    if (m_painter->hasClipping())
        return m_painter->clipBoundingRect();
    QPaintDevice* device = m_painter->device();
    Rect whole(0, 0, device->width(), device->height());
    return m_painter->worldTransform().inverted().mapRect(whole);
}

void GraphicsContext::setFillColor(const Color& c) { m_fill = QBrush(c); }
void GraphicsContext::setStrokeColor(const Color& c) { m_stroke.setColor(c); }
void GraphicsContext::setLineWidth(double w) { m_stroke.setWidthF(w); }
// Sets the opacity outright; it does not multiply with the previous value.
void GraphicsContext::setAlpha(double a) { painter().setOpacity(std::clamp(a, 0.0, 1.0)); }
void GraphicsContext::setShouldAntialias(bool on) { painter().setRenderHint(QPainter::Antialiasing, on); }

void GraphicsContext::setFillPattern(const RefPtr<Image>& image)
{
    // A null image leaves the earlier fill in place.
    if (!image)
        return;
    QBrush brush(image->qimage());
    // The pattern is in points, the bitmap in pixels.
    brush.setTransform(QTransform::fromScale(1.0 / image->scale(), 1.0 / image->scale()));
    m_fill = brush;
}

void GraphicsContext::setCopyBlend(bool copy)
{
    // Source mode overwrites the pixels, alpha included, where SourceOver blends onto them.
    painter().setCompositionMode(copy ? QPainter::CompositionMode_Source : QPainter::CompositionMode_SourceOver);
}

void GraphicsContext::fillRect(const Rect& r) { painter().fillRect(r, m_fill); }

void GraphicsContext::strokeRect(const Rect& r)
{
    // Saving and restoring keeps this pen and brush from leaking into later painter calls.
    painter().save();
    painter().setPen(m_stroke);
    painter().setBrush(Qt::NoBrush);
    painter().drawRect(r);
    painter().restore();
}

void GraphicsContext::clearRect(const Rect& r)
{
    painter().save();
    // Clear mode makes the pixels fully transparent whatever colour is given, where a normal
    // transparent fill would change nothing.
    painter().setCompositionMode(QPainter::CompositionMode_Clear);
    painter().fillRect(r, Qt::transparent);
    painter().restore();
}

void GraphicsContext::fillEllipseInRect(const Rect& r)
{
    QPainterPath p;
    p.addEllipse(r);
    painter().fillPath(p, m_fill);
}

void GraphicsContext::strokeEllipseInRect(const Rect& r)
{
    QPainterPath p;
    p.addEllipse(r);
    painter().strokePath(p, m_stroke);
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
    painter().fillPath(m_path, m_fill);
    m_path = QPainterPath();
}

void GraphicsContext::strokePath()
{
    painter().strokePath(m_path, m_stroke);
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
    painter().drawImage(r, image.qimage());
}

void GraphicsContext::drawImage(const Rect& r, const QImage& image)
{
    if (!r.isEmpty() && !image.isNull())
        painter().drawImage(r, image);
}

void GraphicsContext::drawNinePatch(const Rect& r, const Image& image)
{
    // Cuts the bitmap into a 3 × 3 grid: corners keep their size, edges stretch one way and the
    // middle both ways. For a bitmap 40 pixels wide at scale 2 with a left cap of 9 points, the
    // columns are 18, 2 and 20 pixels. Drawn 100 points wide, they take 9, 81 and 10 points. A cap
    // of 0 puts the whole width or height in the middle part.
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
    // A target narrower than both caps leaves nothing for the middle, and the loop below skips
    // such empty cells.
    const double dw[3] = { dl, std::max(0.0, r.width() - dl - dr), dr };
    const double dy[3] = { r.top(), r.top() + dt, r.bottom() - db };
    const double dh[3] = { dt, std::max(0.0, r.height() - dt - db), db };
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            if (sw[col] <= 0 || sh[row] <= 0 || dw[col] <= 0 || dh[row] <= 0)
                continue;
            painter().drawImage(Rect(dx[col], dy[row], dw[col], dh[row]), px,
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
        // Colours without a location are spread evenly: three without any sit at 0, 0.5 and 1. A
        // single colour is handled apart, as the division would be 0 / 0.
        double at = i < locations.size() ? locations[i]
                                         : (colors.size() == 1 ? 0.0 : double(i) / double(colors.size() - 1));
        g.setColorAt(std::clamp(at, 0.0, 1.0), colors[i]);
    }
    // Fills the whole clip area, not just the stretch from start to end; beyond those points Qt
    // continues the end colours.
    painter().fillRect(clipBoundingBox(), QBrush(g));
}

void GraphicsContext::drawText(const QString& text, const Rect& r, const QFont& font, const Color& color, int flags)
{
    // Keeps the font and pen set here from outlasting this call.
    painter().save();
    painter().setFont(font);
    painter().setPen(color);
    painter().drawText(r, flags, text);
    painter().restore();
}

} // namespace ui
