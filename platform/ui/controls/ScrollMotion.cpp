/*
 * Computes a scroll position as a function of time, either for a decaying fling or for an eased
 * move to a target. A start call stores the curve's parameters and positionAt evaluates them
 * without changing anything, so it may be called at any interval. From m_endTime on it returns
 * m_to, so the motion lands exactly on its end point.
 */
#include "platform/ui/controls/ScrollMotion.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Time until a speed decays to RestSpeed; 0 when it is already slower.
double restTime(double speed, double logRate)
{
    speed = std::fabs(speed);
    if (speed <= ScrollMotion::RestSpeed)
        return 0;
    // Solves speed * e^(logRate * t) = RestSpeed for t; both the logarithm and logRate are
    // negative, so the time is positive.
    return std::log(ScrollMotion::RestSpeed / speed) / logRate;
}

} // namespace

double ScrollMotion::Axis::at(double t, double logRate) const
{
    // Returns the edge itself rather than a value rounded near it.
    if (edge && t >= duration)
        return *edge;
    t = std::clamp(t, 0.0, duration);
    // x(t) = x0 + v0 (e^(k t) - 1) / k with k = ln(rate per second) < 0.
    const double x = from + velocity * (std::exp(logRate * t) - 1.0) / logRate;
    return std::clamp(x, low, high);
}

void ScrollMotion::startDeceleration(double startTime, QPointF from, QPointF velocity, QRectF limits, double rate)
{
    // Keeps the logarithm below zero, since the formulas divide by it.
    rate = std::clamp(rate, 0.5, 0.9999);
    m_kind = Kind::Deceleration;
    m_startTime = startTime;
    // The rate applies per millisecond and the motion runs in seconds: 0.998 gives about -2.002.
    m_logRate = 1000.0 * std::log(rate);
    m_from = from;
    auto axis = [this](double x0, double v0, double low, double high) {
        // The bounds are widened to take in x0, so a start outside the limits that moves inwards
        // or rests is not clamped to them.
        Axis a{x0, v0, std::min(low, x0), std::max(high, x0), restTime(v0, m_logRate)};
        // Stop the axis where it meets an edge rather than run on against it.
        const double travel = v0 * (std::exp(m_logRate * a.duration) - 1.0) / m_logRate;
        const double edge = v0 > 0 ? high : low;
        if ((v0 > 0 && x0 + travel > high) || (v0 < 0 && x0 + travel < low)) {
            // Solve x(t) = edge for t.
            const double arg = 1.0 + (edge - x0) * m_logRate / v0;
            if (arg > 0)
                a.duration = std::min(a.duration, std::log(arg) / m_logRate);
            a.edge = edge;
        }
        return a;
    };
    m_x = axis(from.x(), velocity.x(), limits.left(), limits.right());
    m_y = axis(from.y(), velocity.y(), limits.top(), limits.bottom());
    // The axes stop independently; the motion lasts as long as the slower one to finish.
    m_endTime = startTime + std::max(m_x.duration, m_y.duration);
    m_to = {m_x.end(m_logRate), m_y.end(m_logRate)};
}

void ScrollMotion::startAnimation(double startTime, QPointF from, QPointF to, double duration)
{
    m_kind = Kind::Animation;
    m_startTime = startTime;
    m_endTime = startTime + std::max(duration, 0.0);
    m_from = from;
    m_to = to;
}

QPointF ScrollMotion::positionAt(double now) const
{
    switch (m_kind) {
    case Kind::None:
        return m_to;
    case Kind::Deceleration: {
        if (now >= m_endTime)
            return m_to;
        const double t = now - m_startTime;
        return {m_x.at(t, m_logRate), m_y.at(t, m_logRate)};
    }
    case Kind::Animation: {
        const double span = m_endTime - m_startTime;
        // A duration of zero or less lands on the target at once and avoids a division by zero.
        if (span <= 0 || now >= m_endTime)
            return m_to;
        const double u = std::clamp((now - m_startTime) / span, 0.0, 1.0);
        // Fast at first, then slowing: at half the time 0.875 of the way is done, so a move from 0
        // to 200 is at 175.
        const double eased = 1.0 - (1.0 - u) * (1.0 - u) * (1.0 - u);
        return m_from + (m_to - m_from) * eased;
    }
    }
    return m_to;
}

} // namespace ui
