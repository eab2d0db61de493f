#pragma once
#include <QRect>
#include <QVector>

// The port's region of integer rectangles: a bounding rectangle and the
// rectangles themselves. Window command 2 carries one to the shell, which
// owns it from then on.
//
// This holds only what the engine window needs to carry a region: adding
// (empty rectangles are ignored, the bounds grow) and reading back. The page
// picture image brings the merging and subtracting rules.
class RectRegion {
public:
    RectRegion() = default;
    explicit RectRegion(const QRect& rect) { add(rect); }

    void add(const QRect& rect)
    {
        if (rect.width() < 1 || rect.height() < 1)
            return;
        m_rects.append(rect);
        m_bounds = m_bounds.isEmpty() ? rect : m_bounds.united(rect);
    }
    void clear()
    {
        m_rects.clear();
        m_bounds = QRect();
    }
    bool isEmpty() const { return m_rects.isEmpty(); }
    const QRect& bounds() const { return m_bounds; }
    int count() const { return m_rects.size(); }
    const QRect& at(int index) const { return m_rects.at(index); }

private:
    QRect m_bounds;
    QVector<QRect> m_rects;
};
