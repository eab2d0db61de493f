/*
 * Gathers the area that paints covered and has a queued call empty it, after the notices posted
 * before that call. notPainted takes this area away from a notice's rectangle, leaving what still
 * has to be drawn.
 */
#include "port/view/PaintedArea.h"

#include <QObject>
#include <QPainter>
#include <cmath>

namespace {

bool isWhole(qreal v) { return std::fabs(v - std::round(v)) < 1e-9; }

// What the painter let through of the rectangle; empty when that cannot be
// told exactly (a clip under a scale), so nothing is taken as painted.
QRegion paintedPart(const QPainter& painter, const QRect& rect)
{
    if (!painter.hasClipping())
        return QRegion(rect);
    const QTransform t = painter.worldTransform();
    // Only a shift by whole pixels maps the clip exactly onto a region, whose edges are whole
    // numbers.
    if (t.type() > QTransform::TxTranslate || !isWhole(t.dx()) || !isWhole(t.dy()))
        return QRegion();
    return painter.clipRegion().intersected(rect);
}

} // namespace

PaintedArea::PaintedArea()
    : m_state(std::make_shared<State>())
{
}

void PaintedArea::painted(const QPainter& painter, const QRect& rect, const QRect& viewport, QObject& context)
{
    const QRegion part = paintedPart(painter, rect.intersected(viewport));
    if (part.isEmpty())
        return;
    // An area painted for another page says nothing about this one.
    if (m_state->page != &context)
        m_state->painted = QRegion();
    m_state->page = &context;
    m_state->painted += part;
    if (m_state->markPosted)
        return;
    m_state->markPosted = true;
    // The weak pointer lets the mark arrive after this object is gone.
    QMetaObject::invokeMethod(&context, [state = std::weak_ptr<State>(m_state)] {
        if (auto s = state.lock()) {
            s->painted = QRegion();
            s->markPosted = false;
        }
    }, Qt::QueuedConnection);
}

QRegion PaintedArea::notPainted(const QRect& rect, const QObject& page) const
{
    if (m_state->page != &page)
        return QRegion(rect);
    return QRegion(rect).subtracted(m_state->painted);
}
