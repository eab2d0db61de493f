/*
 * Draws twelve spokes and runs a repeating timer that advances a phase and asks for a redraw. The
 * timer id doubles as the animating state, with zero meaning stopped, and startAnimating(),
 * stopAnimating() and setHidesWhenStopped() keep visibility in step with it.
 */
#include "platform/ui/controls/ActivityIndicatorView.h"

#include "platform/ui/GraphicsContext.h"

#include <cmath>

namespace ui {

namespace {
double sideFor(ActivityIndicatorViewStyle style) { return style == ActivityIndicatorViewStyle::WhiteLarge ? 37 : 20; }
}

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style)
    : View(Rect(0, 0, sideFor(style), sideFor(style)))
    , m_style(style)
{
    setBackgroundColor(clearColor());
    // Matches the initial state: not animating, with hiding when stopped turned on.
    setHidden(true);
}

ActivityIndicatorView::~ActivityIndicatorView() { stopAnimating(); }

void ActivityIndicatorView::setStyle(ActivityIndicatorViewStyle style)
{
    m_style = style;
    // The centre is saved and put back so that a change of side, say from 20 to 37, leaves the
    // indicator in place.
    const Point c = center();
    setBounds(Rect(0, 0, sideFor(style), sideFor(style)));
    setCenter(c);
    setNeedsDisplay();
}

void ActivityIndicatorView::setHidesWhenStopped(bool on)
{
    m_hidesWhenStopped = on;
    // While animating, the setting is just recorded and takes effect in stopAnimating().
    if (!isAnimating())
        setHidden(on);
}

void ActivityIndicatorView::startAnimating()
{
    // Done before the timer check, so a call while already animating still shows a hidden view,
    // without adding a second timer.
    setHidden(false);
    if (m_timer)
        return;
    // Raw this: the timer is cancelled before the view goes away.
    m_timer = platform::RunLoop::main().addTimer(StepSeconds, StepSeconds, [this] {
        m_phase = (m_phase + 1) % 12;
        setNeedsDisplay();
    });
}

void ActivityIndicatorView::stopAnimating()
{
    if (m_timer)
        platform::RunLoop::main().cancelTimer(m_timer);
    // The phase is kept, so a later start carries on from it.
    m_timer = 0;
    if (m_hidesWhenStopped)
        setHidden(true);
}

void ActivityIndicatorView::drawRect(GraphicsContext& context, const Rect&)
{
    const Rect b = bounds();
    const Point c = b.center();
    // For a side of 20 the spokes run from radius 5 to radius 10, with a line width of 2.
    const double outer = b.width() / 2, inner = outer / 2;
    const Color ink = m_style == ActivityIndicatorViewStyle::Gray ? rgba(100, 100, 100) : whiteColor();
    context.setLineWidth(b.width() / 10);
    for (int i = 0; i < 12; ++i) {
        const double angle = (i - m_phase) * M_PI / 6;
        Color spoke = ink;
        // Adding 12 keeps the remainder from going negative: spoke 0 at phase 5 gives 7, not -5.
        // The alpha lies between 1 and 1 - 11/14, about 0.21, so no spoke vanishes.
        spoke.setAlphaF(1.0 - ((i - m_phase + 12) % 12) / 14.0);
        context.setStrokeColor(spoke);
        context.beginPath();
        context.moveToPoint(c.x() + inner * std::cos(angle), c.y() + inner * std::sin(angle));
        context.addLineToPoint(c.x() + outer * std::cos(angle), c.y() + outer * std::sin(angle));
        context.strokePath();
    }
}

} // namespace ui
