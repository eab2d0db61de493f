/*
 * Keeps the touches of one event and answers queries by filtering them. Each query builds a new
 * list in the event's own order, empty when nothing matches, and the event's references keep the
 * touches alive as long as it exists.
 */
#include "platform/ui/Event.h"

#include "platform/ui/View.h"

namespace ui {

Event::Event(double timestamp, std::vector<RefPtr<Touch>> touches)
    : m_timestamp(timestamp)
    , m_touches(std::move(touches))
{
}

TouchList Event::allTouches() const
{
    TouchList list;
    for (auto& t : m_touches)
        list.push_back(t.get());
    return list;
}

TouchList Event::touchesForView(const View* view) const
{
    TouchList list;
    for (auto& t : m_touches) {
        // A touch without a view belongs to no view's list.
        if (t->view() && t->view()->isDescendantOfView(view))
            list.push_back(t.get());
    }
    return list;
}

TouchList Event::touchesForWindow(const Window* window) const
{
    TouchList list;
    for (auto& t : m_touches) {
        if (t->window() == window)
            list.push_back(t.get());
    }
    return list;
}

TouchList Event::touchesWithPhase(TouchPhase phase) const
{
    TouchList list;
    for (auto& t : m_touches) {
        if (t->phase() == phase)
            list.push_back(t.get());
    }
    return list;
}

} // namespace ui
