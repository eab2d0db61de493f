/*
 * Converts a finger's window coordinates into a view's own on request and keeps its last two
 * locations.
 */
#include "platform/ui/Touch.h"

#include "platform/ui/View.h"

namespace ui {

Point Touch::locationInView(const View* view) const
{
    return view ? view->convertPointFromView(m_location, nullptr) : m_location;
}

Point Touch::previousLocationInView(const View* view) const
{
    return view ? view->convertPointFromView(m_previous, nullptr) : m_previous;
}

void Touch::moveTo(Point windowLocation)
{
    // A new touch has no earlier place: the first moveTo() to (100, 50) sets both locations to
    // that point, so no jump from the origin is reported.
    m_previous = m_phase == TouchPhase::Began && m_location.isNull() ? windowLocation : m_location;
    m_location = windowLocation;
}

void Touch::setView(View* view) { m_view = view; }

} // namespace ui
