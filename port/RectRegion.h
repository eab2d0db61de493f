#pragma once
#include <QRect>
#include <vector>

// A region of integer rectangles: a bounding rectangle and a list. The page
// picture image collects invalidations in one, window command 2 carries one
// to the shell, and the tiled layer reads it by count and index.
class RectRegion {
public:
    RectRegion() = default;
    // An empty rectangle gives an empty region.
    explicit RectRegion(const QRect& rect);

    // Ignores rectangles under 1 × 1; drops stored ones the new one holds and
    // adds nothing when a stored one holds it.
    void add(const QRect& rect);
    // Adds each of the other's rectangles, last first.
    void unite(const RectRegion& other);
    void subtract(const QRect& rect);
    // Subtracts each of the other's rectangles, last first, when the bounds meet.
    void subtract(const RectRegion& other);
    void translate(int dx, int dy);
    // True when the rectangle meets the bounds and at least one stored rectangle.
    bool intersects(const QRect& rect) const;
    // The contents become the one rectangle.
    void setRect(const QRect& rect);
    void clear();

    const QRect& bounds() const { return m_bounds; }
    int count() const { return int(m_rects.size()); }
    const QRect& rectAt(int index) const { return m_rects[size_t(index)]; }
    const std::vector<QRect>& rects() const { return m_rects; }
    bool isEmpty() const { return m_rects.empty(); }

    // Overlap with positive area, as the engine's integer rectangles meet.
    static bool meets(const QRect& a, const QRect& b);
    static bool holds(const QRect& outer, const QRect& inner);
    static QRect intersection(const QRect& a, const QRect& b);
    static QRect unionOf(const QRect& a, const QRect& b);

private:
    QRect m_bounds { 0, 0, 0, 0 };
    std::vector<QRect> m_rects;
};
