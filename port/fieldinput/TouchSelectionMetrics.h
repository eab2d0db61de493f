#pragma once
#include <QPoint>
#include <cmath>

// The touch selection's distances at a screen scale s (1 or 2): the padding
// of the touch rectangle that finds the nearest text, and how far a finger
// may move and still tap.
namespace touchselection {

inline int touchPadding(float scale)
{
    return int(std::lround(20 * scale));
}

inline int tapTolerance(float scale)
{
    return int(std::lround(4 * scale));
}

inline bool isTap(const QPoint& pressed, const QPoint& released, float scale)
{
    const QPoint d = released - pressed;
    const int tolerance = tapTolerance(scale);
    return d.x() * d.x() + d.y() * d.y() <= tolerance * tolerance;
}

} // namespace touchselection
