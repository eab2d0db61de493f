/*
 * Keeps a page count and a current index and draws them as dots. Every change to either passes
 * through a clamp, so the index lies between 0 and the last page, or is 0 when there are no pages.
 */
#include "platform/ui/controls/PageControl.h"

#include "platform/ui/GraphicsContext.h"

#include <algorithm>

namespace ui {

PageControl::PageControl(const Rect& frame)
    : Control(frame)
{
}

void PageControl::setNumberOfPages(int pages)
{
    m_pages = std::max(0, pages);
    m_current = std::clamp(m_current, 0, std::max(0, m_pages - 1));
    updateHidden();
    setNeedsDisplay();
}

void PageControl::setCurrentPage(int page)
{
    m_current = std::clamp(page, 0, std::max(0, m_pages - 1));
    setNeedsDisplay();
}

void PageControl::setHidesForSinglePage(bool on)
{
    m_hidesForSinglePage = on;
    updateHidden();
}

void PageControl::updateHidden()
{
    if (m_hidesForSinglePage)
        setHidden(m_pages <= 1);
}

void PageControl::endTracking(Touch* touch, Event* event)
{
    if (!touch || m_pages < 2)
        return;
    const double x = touch->locationInView(this).x();
    // The side is judged against the middle of the control, and a tap exactly there steps back. A
    // step past either end clamps to the same page and so sends no event.
    const int page = std::clamp(m_current + (x > bounds().width() / 2 ? 1 : -1), 0, m_pages - 1);
    if (page == m_current)
        return;
    m_current = page;
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventValueChanged, event);
}

void PageControl::drawRect(GraphicsContext& context, const Rect&)
{
    const Rect b = bounds();
    // The dots span m_pages - 1 gaps: 3 pages in a control 100 wide have their centres at 34, 50
    // and 66.
    const double start = b.center().x() - (m_pages - 1) * DotSpacing / 2;
    for (int i = 0; i < m_pages; ++i) {
        context.setFillColor(i == m_current ? whiteColor() : rgba(255, 255, 255, 0.35));
        context.fillEllipseInRect(Rect(start + i * DotSpacing - 3.5, b.center().y() - 3.5, 7, 7));
    }
}

} // namespace ui
