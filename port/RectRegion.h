#pragma once
#include <QRect>
#include <cstdint>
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
    // The same for an engine repaint notice raised before the end of the
    // page paint of that number (the engine window's count, from 1).
    void addRaisedBeforePaint(const QRect& rect, uint64_t paint);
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
    // Every change the region holds was made before the end of this page
    // paint, so a tile that paint drew shows it: 0 for an empty region,
    // kUnknownPaint once anything else was added.
    uint64_t raisedBeforePaint() const { return m_raisedBefore; }
    static constexpr uint64_t kUnknownPaint = UINT64_MAX;

    // Overlap with positive area, as the engine's integer rectangles meet.
    static bool meets(const QRect& a, const QRect& b);
    static bool holds(const QRect& outer, const QRect& inner);
    static QRect intersection(const QRect& a, const QRect& b);
    static QRect unionOf(const QRect& a, const QRect& b);

private:
    void insert(const QRect& rect);

    QRect m_bounds { 0, 0, 0, 0 };
    std::vector<QRect> m_rects;
    uint64_t m_raisedBefore = 0;
};
