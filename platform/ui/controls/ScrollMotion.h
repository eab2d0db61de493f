#pragma once
#include <QPointF>
#include <QRectF>
#include <optional>

namespace ui {

// The time course of a scroll view's offset when no finger holds it: a
// deceleration after a flick, or an eased animation to a target (paging snap,
// bounce back, animated offset changes). Positions are computed from the
// elapsed time, so the result does not depend on how often the caller ticks.
class ScrollMotion {
public:
    enum class Kind { None, Deceleration, Animation };

    // Per-millisecond velocity factors of the tablet's toolkit.
    static constexpr double NormalDecelerationRate = 0.998;
    static constexpr double FastDecelerationRate = 0.99;
    // Below this speed (points per second) a deceleration has come to rest.
    static constexpr double RestSpeed = 10.0;

    // Decelerates from `from` at `velocity` (points per second) and stops at
    // the edges of `limits` (the range of allowed offsets).
    void startDeceleration(double startTime, QPointF from, QPointF velocity, QRectF limits, double rate);
    // Moves from `from` to `to` in `duration` seconds, easing out.
    void startAnimation(double startTime, QPointF from, QPointF to, double duration);
    void stop() { m_kind = Kind::None; }

    Kind kind() const { return m_kind; }
    bool isRunning() const { return m_kind != Kind::None; }
    // Offset at the given time; once `now` reaches the end, finished() is true.
    QPointF positionAt(double now) const;
    bool finishedAt(double now) const { return m_kind != Kind::None && now >= m_endTime; }
    double endTime() const { return m_endTime; }
    QPointF target() const { return m_to; }

private:
    struct Axis {
        double from = 0, velocity = 0, low = 0, high = 0, duration = 0;
        std::optional<double> edge; // set when the axis stops against an edge
        double at(double t, double logRate) const;
        double end(double logRate) const { return edge ? *edge : at(duration, logRate); }
    };

    Kind m_kind = Kind::None;
    double m_startTime = 0;
    double m_endTime = 0;
    double m_logRate = 0; // natural log of the per-second factor
    Axis m_x, m_y;
    QPointF m_from, m_to;
};

} // namespace ui
