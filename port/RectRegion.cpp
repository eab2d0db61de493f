/*
 * Keeps a set of rectangles with their exact bounding box and the number of the latest page paint
 * they were raised before. Additions go through insert(), which drops rectangles made redundant,
 * while subtraction cuts stored ones into pieces. Stored rectangles may still overlap in part, so
 * their areas can't simply be summed. The bounds let most operations skip the list, so every
 * change to the list must keep them right.
 */
#include "port/RectRegion.h"

#include <algorithm>

namespace {
bool empty(const QRect& r) { return r.width() < 1 || r.height() < 1; }
}

// Edges are computed as x + width because QRect::right() is one less. Rectangles that only touch
// don't meet: one from 0 with width 10 and one starting at 10 share nothing.
bool RectRegion::meets(const QRect& a, const QRect& b)
{
    return !empty(a) && !empty(b) && a.x() < b.x() + b.width() && b.x() < a.x() + a.width()
        && a.y() < b.y() + b.height() && b.y() < a.y() + a.height();
}

bool RectRegion::holds(const QRect& outer, const QRect& inner)
{
    return !empty(outer) && !empty(inner) && outer.x() <= inner.x() && outer.y() <= inner.y()
        && outer.x() + outer.width() >= inner.x() + inner.width()
        && outer.y() + outer.height() >= inner.y() + inner.height();
}

QRect RectRegion::intersection(const QRect& a, const QRect& b)
{
    const int left = std::max(a.x(), b.x());
    const int top = std::max(a.y(), b.y());
    const int right = std::min(a.x() + a.width(), b.x() + b.width());
    const int bottom = std::min(a.y() + a.height(), b.y() + b.height());
    if (right <= left || bottom <= top)
        return QRect(0, 0, 0, 0);
    return QRect(left, top, right - left, bottom - top);
}

QRect RectRegion::unionOf(const QRect& a, const QRect& b)
{
    // An empty rectangle adds nothing, so the initial bounds at 0, 0 don't stretch the union to
    // the origin.
    if (empty(a))
        return b;
    if (empty(b))
        return a;
    const int left = std::min(a.x(), b.x());
    const int top = std::min(a.y(), b.y());
    const int right = std::max(a.x() + a.width(), b.x() + b.width());
    const int bottom = std::max(a.y() + a.height(), b.y() + b.height());
    return QRect(left, top, right - left, bottom - top);
}

RectRegion::RectRegion(const QRect& rect)
{
    setRect(rect);
}

void RectRegion::add(const QRect& rect)
{
    // kUnknownPaint is the largest value, so it outlasts later maximums until the region is
    // cleared.
    addRaisedBeforePaint(rect, kUnknownPaint);
}

void RectRegion::addRaisedBeforePaint(const QRect& rect, uint64_t paint)
{
    if (empty(rect))
        return;
    // Raised even if a stored rectangle already covers this one, because the covered area has
    // changed again. Notices for paints 3 and 5 give 5.
    m_raisedBefore = std::max(m_raisedBefore, paint);
    insert(rect);
}

void RectRegion::insert(const QRect& rect)
{
    // A rectangle outside the bounds can neither hold a stored one nor be held, so the scan is
    // skipped.
    if (meets(rect, m_bounds)) {
        for (size_t i = 0; i < m_rects.size();) {
            if (holds(m_rects[i], rect))
                return;
            if (holds(rect, m_rects[i])) {
                m_rects.erase(m_rects.begin() + std::ptrdiff_t(i));
                continue;
            }
            ++i;
        }
    }
    m_rects.push_back(rect);
    m_bounds = unionOf(m_bounds, rect);
}

void RectRegion::unite(const RectRegion& other)
{
    // Copied first: uniting a region with itself must not walk a changing list.
    const std::vector<QRect> theirs = other.m_rects;
    // An empty region brings no change, so its number is ignored. insert() is used below because
    // add() would make the number unknown.
    if (!theirs.empty())
        m_raisedBefore = std::max(m_raisedBefore, other.m_raisedBefore);
    for (auto it = theirs.rbegin(); it != theirs.rend(); ++it)
        insert(*it);
}

void RectRegion::subtract(const QRect& r)
{
    if (empty(r) || !meets(r, m_bounds))
        return;
    // The bounds are exact, so holding them means holding every rectangle. A region that ends up
    // empty therefore goes through clear(), which also resets the paint number.
    if (holds(r, m_bounds)) {
        clear();
        return;
    }
    std::vector<QRect> appended;
    for (size_t i = 0; i < m_rects.size();) {
        const QRect p = m_rects[i];
        if (holds(r, p)) {
            m_rects.erase(m_rects.begin() + std::ptrdiff_t(i));
            continue;
        }
        if (meets(r, p)) {
            const QRect c = intersection(r, p);
            std::vector<QRect> pieces;
            // Full-width strips above and below the cut, then the sides between them. Cutting 2,
            // 3, 4 × 5 out of 0, 0, 10 × 10 leaves 10 × 3 on top, 10 × 2 below, 2 × 5 left and 4 ×
            // 5 right: 80 of the 100 units, without overlap.
            if (c.y() > p.y())
                pieces.emplace_back(p.x(), p.y(), p.width(), c.y() - p.y());
            if (c.y() + c.height() < p.y() + p.height())
                pieces.emplace_back(p.x(), c.y() + c.height(), p.width(), p.y() + p.height() - c.y() - c.height());
            if (c.x() > p.x())
                pieces.emplace_back(p.x(), c.y(), c.x() - p.x(), c.height());
            if (c.x() + c.width() < p.x() + p.width())
                pieces.emplace_back(c.x() + c.width(), c.y(), p.x() + p.width() - c.x() - c.width(), c.height());
            // There is at least one piece, since r doesn't hold p. The others wait until the loop
            // ends; they no longer meet r and needn't be visited.
            m_rects[i] = pieces.front();
            appended.insert(appended.end(), pieces.begin() + 1, pieces.end());
        }
        ++i;
    }
    m_rects.insert(m_rects.end(), appended.begin(), appended.end());
    // Rebuilt from nothing, because a union can only grow and the region may have shrunk.
    m_bounds = QRect(0, 0, 0, 0);
    for (const QRect& p : m_rects)
        m_bounds = unionOf(m_bounds, p);
}

void RectRegion::subtract(const RectRegion& other)
{
    if (!meets(other.m_bounds, m_bounds))
        return;
    // Copied so that a region can be subtracted from itself.
    const std::vector<QRect> theirs = other.m_rects;
    for (auto it = theirs.rbegin(); it != theirs.rend(); ++it)
        subtract(*it);
}

void RectRegion::translate(int dx, int dy)
{
    for (QRect& r : m_rects)
        r.translate(dx, dy);
    m_bounds.translate(dx, dy);
}

bool RectRegion::intersects(const QRect& rect) const
{
    if (!meets(rect, m_bounds))
        return false;
    // The bounds also cover gaps between rectangles, so meeting them isn't enough.
    return std::any_of(m_rects.begin(), m_rects.end(), [&](const QRect& p) { return meets(rect, p); });
}

void RectRegion::setRect(const QRect& rect)
{
    clear();
    if (empty(rect))
        return;
    m_rects.push_back(rect);
    m_bounds = rect;
    m_raisedBefore = kUnknownPaint;
}

void RectRegion::clear()
{
    m_rects.clear();
    m_bounds = QRect(0, 0, 0, 0);
    m_raisedBefore = 0;
}
