/*
 * Shows a row of equally wide segments, at most one of them selected, and reports changes of the
 * selection as value-changed events. Titles and enabled flags are two lists sharing one index, so
 * inserting and removing must change both and then move the selected index to stay on the same
 * segment. Drawing and hit testing both take their geometry from rectForSegment.
 */
#include "platform/ui/controls/SegmentedControl.h"

#include "platform/ui/Font.h"
#include "platform/ui/GraphicsContext.h"

namespace ui {

// Three items give a width of 240; an empty list still gets the 80 of one segment.
SegmentedControl::SegmentedControl(const QStringList& items)
    : Control(Rect(0, 0, 80.0 * std::max<qsizetype>(1, items.size()), 44))
    , m_titles(items)
    , m_enabled(size_t(items.size()), true)
{
}

QString SegmentedControl::titleForSegmentAtIndex(int index) const
{
    return index >= 0 && index < numberOfSegments() ? m_titles[index] : QString();
}

void SegmentedControl::setTitle(const QString& title, int index)
{
    if (index >= 0 && index < numberOfSegments()) {
        m_titles[index] = title;
        setNeedsDisplay();
    }
}

void SegmentedControl::insertSegmentWithTitle(const QString& title, int index, bool)
{
    // An index past the end appends. With segment 1 selected, inserting at 1 moves the selection
    // to 2.
    index = std::clamp(index, 0, numberOfSegments());
    m_titles.insert(index, title);
    m_enabled.insert(m_enabled.begin() + index, true);
    if (m_selected >= index)
        ++m_selected;
    setNeedsDisplay();
}

void SegmentedControl::removeSegmentAtIndex(int index, bool)
{
    if (index < 0 || index >= numberOfSegments())
        return;
    m_titles.removeAt(index);
    m_enabled.erase(m_enabled.begin() + index);
    // Removing segment 0 while 2 is selected leaves 1 selected. Removing the selected one clears
    // the selection without sending an event.
    if (m_selected == index)
        m_selected = NoSegment;
    else if (m_selected > index)
        --m_selected;
    setNeedsDisplay();
}

void SegmentedControl::removeAllSegments()
{
    m_titles.clear();
    m_enabled.clear();
    m_selected = NoSegment;
    setNeedsDisplay();
}

bool SegmentedControl::isEnabledForSegmentAtIndex(int index) const
{
    return index >= 0 && index < numberOfSegments() && m_enabled[size_t(index)];
}

void SegmentedControl::setEnabled(bool enabled, int index)
{
    if (index >= 0 && index < numberOfSegments())
        m_enabled[size_t(index)] = enabled;
}

// A change made from code sends the event as well, while choosing the current index again does
// not. NoSegment is accepted and clears the selection.
void SegmentedControl::setSelectedSegmentIndex(int index)
{
    if (index < NoSegment || index >= numberOfSegments() || index == m_selected)
        return;
    m_selected = index;
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventValueChanged);
}

Rect SegmentedControl::rectForSegment(int index) const
{
    // Also keeps the division below from seeing zero, since every index is out of range when there
    // are no segments.
    if (index < 0 || index >= numberOfSegments())
        return {};
    const double w = bounds().width() / numberOfSegments();
    return Rect(index * w, 0, w, bounds().height());
}

int SegmentedControl::segmentAt(Point point) const
{
    for (int i = 0; i < numberOfSegments(); ++i)
        if (rectForSegment(i).contains(point))
            return i;
    return NoSegment;
}

// The segment under the lifting finger counts, not the one first touched. A lift outside all
// segments or on a disabled one changes nothing.
void SegmentedControl::endTracking(Touch* touch, Event* event)
{
    if (!touch)
        return;
    const int index = segmentAt(touch->locationInView(this));
    if (index == NoSegment || !isEnabledForSegmentAtIndex(index))
        return;
    // A momentary control sends the event on each tap and leaves m_selected as it was.
    if (m_momentary) {
        sendActionsForControlEvents(ControlEventValueChanged, event);
        return;
    }
    if (index != m_selected) {
        m_selected = index;
        setNeedsDisplay();
        sendActionsForControlEvents(ControlEventValueChanged, event);
    }
}

void SegmentedControl::drawRect(GraphicsContext& context, const Rect&)
{
    const Font font = Font::boldSystemFontOfSize(14);
    for (int i = 0; i < numberOfSegments(); ++i) {
        const Rect r = rectForSegment(i);
        context.setFillColor(i == m_selected ? rgba(70, 110, 170) : rgba(240, 240, 240));
        context.fillRect(r);
        context.setStrokeColor(rgba(130, 130, 130));
        // The half-unit inset keeps a one-unit outline within its own segment: 0 to 80 is stroked
        // from 0.5 to 79.5.
        context.strokeRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
        context.drawText(m_titles[i], r, font.qfont(), i == m_selected ? whiteColor() : rgba(60, 60, 60), Qt::AlignCenter);
    }
}

} // namespace ui
