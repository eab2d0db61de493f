/*
 * Fills the grid element with slot elements for the configured count and lets a sideways drag
 * shift them until they spring back to offset 0. Mouse moves change m_offset, which is written as
 * a style on the slots; the release starts the swipe timer, whose firings shrink the offset and
 * end in a repaint. The drag-ended flag outlives the release so that the click after it can be
 * swallowed, here or by a slot.
 */
#include "features/mynavi/NaviGridController.h"
#include "features/mynavi/NaviSlotController.h"

#include "features/elements/ElementHost.h"
#include "foundation/settings/CSettingManager.h"

#include <QLinearGradient>
#include <QPainter>
#include <QWebFrame>
#include <cmath>
#include <cstdlib>

namespace {
const double kStep = 0.01;
}

NaviGridController::NaviGridController(ElementHost& host, const QWebElement& element)
    : ElementController(host, element)
    , m_swipeTimer(this, &NaviGridController::swipeTimerFired)
{
}

void NaviGridController::bound()
{
    rebuild(false);
}

int NaviGridController::slotCountSetting()
{
    // The engine thread reads the settings' published snapshot.
    const CSettingManager* settings = CSettingManager::existingInstance();
    return settings ? settings->snapshot()->values.page.MyNaviItemCounts : 5;
}

QString NaviGridController::markup(int slotCount)
{
    QString out;
    // A count other than 10 gives five slots, so 7 gives 5. Ten slots are broken before index 5
    // into two rows of five.
    const int count = slotCount == 10 ? 10 : 5;
    for (int i = 0; i < count; ++i) {
        if (i == 5)
            out += QStringLiteral("<br>");
        out += QStringLiteral("<vqnaviitem index=\"%1\" vq-skin=\"\"></vqnaviitem>").arg(i);
    }
    return out;
}

void NaviGridController::rebuild(bool repaintOnly)
{
    // Keeps the elements and their controllers. It returns before the resetPosition() call below,
    // so resetPosition() can use this path without looping.
    if (repaintOnly) {
        repaint();
        for (const QWebElement& item : element().findAll(QStringLiteral("vqnaviitem"))) {
            if (ElementController* controller = host().controllerOf(item))
                controller->repaint();
        }
        return;
    }
    // Without settings the last count stays; it starts at 0, for which markup() writes five slots.
    if (CSettingManager::existingInstance())
        m_slotCount = slotCountSetting();
    resetPosition(Return::Jump);
    QWebElement grid = element();
    // Controllers are unbound while their elements still exist, because setInnerXml() replaces the
    // children; bindWithin() then serves the new ones.
    for (QWebElement child = grid.firstChild(); !child.isNull(); child = child.nextSibling())
        host().unbindWithin(child);
    // "<br/>" reads as the same break in HTML and in XHTML pages.
    QString text = markup(m_slotCount);
    text.replace(QStringLiteral("<br>"), QStringLiteral("<br/>"));
    grid.setInnerXml(text);
    host().bindWithin(grid);
    repaint();
}

void NaviGridController::resetPosition(Return how)
{
    // A spring back leaves m_offset untouched, since the timer's steps start from the distance
    // still to go.
    if (how == Return::SpringBack)
        m_swipeTimer.startOneShot(kStep);
    else
        setOffset(0, false);
    m_lastX = 0;
    m_lastY = 0;
    m_dragging = false;
    if (how == Return::JumpAndRebuild)
        rebuild(true);
}

void NaviGridController::setOffset(int value, bool repaint)
{
    m_offset = value;
    applyOffset();
    (void)repaint; // the slots move by their offset; their pictures stay
}

void NaviGridController::applyOffset()
{
    // Drawing and hit tests follow a relative offset.
    for (const QWebElement& item : element().findAll(QStringLiteral("vqnaviitem"))) {
        // The copy is a second handle to the same page element, needed because the loop variable
        // is const.
        QWebElement moved = item;
        moved.setStyleProperty(QStringLiteral("position"), QStringLiteral("relative !important"));
        moved.setStyleProperty(QStringLiteral("left"), QStringLiteral("%1px !important").arg(m_offset));
    }
}

bool NaviGridController::takeDragEnd()
{
    return std::exchange(m_dragEnded, false);
}

bool NaviGridController::handleEvent(const ElementEvent& event)
{
    if (event.type == QLatin1String("vqrefresh")) {
        // The engine window's repaint (x: layout only, y: reset).
        if (event.y)
            resetPosition(Return::Jump);
        rebuild(event.x != 0);
        return true;
    }
    if (event.type == QLatin1String("mousedown")) {
        m_dragging = false;
        // A flag left by a drag that no click followed would otherwise swallow the click of this
        // press.
        m_dragEnded = false;
        m_lastX = event.x;
        m_lastY = event.y;
        return false;
    }
    if (event.type == QLatin1String("mousemove")) {
        // The distance is taken from the previous move, not from the press, so steps of 2 or less
        // do not shift the grid however many come. The grid follows at two thirds in whole pixels:
        // a step of 10 gives 20 / 3 = 6.
        if ((m_lastX || m_lastY) && std::abs(event.x - m_lastX) > 2) {
            m_dragging = true;
            element().evaluateJavaScript(QStringLiteral("if (document.activeElement && document.activeElement.blur) document.activeElement.blur()"));
            setOffset(m_offset + (2 * (event.x - m_lastX)) / 3, true);
        }
        m_lastX = event.x;
        m_lastY = event.y;
        return true;
    }
    if (event.type == QLatin1String("mouseup") && m_dragging) {
        m_dragging = false;
        m_dragEnded = true;
        resetPosition(Return::SpringBack);
        m_lastX = 0;
        m_lastY = 0;
        return true;
    }
    if (event.type == QLatin1String("click") && takeDragEnd())
        return true;
    return false;
}

void NaviGridController::swipeTimerFired(Timer<NaviGridController>*)
{
    // Up to four steps along a quarter circle, each taking a share of what is left: about 0.66,
    // 0.87, 0.97, then 1. From offset 100 the slots go to 34, 5, 1 and 0. The firing after that,
    // or an earlier one that finds offset 0, falls through to the end and readies the step count
    // for the next drag.
    if (m_animationStep <= 3 && m_offset != 0) {
        m_animationStep += 1;
        const float t = float(m_animationStep) / 4.0f - 1.0f;
        const int x = int(float(std::abs(m_offset)) * std::sqrt(1.0f - t * t));
        setOffset(m_offset > 0 ? m_offset - x : m_offset + x, true);
        m_swipeTimer.startOneShot(kStep);
        return;
    }
    resetPosition(Return::JumpAndRebuild);
    m_swipeTimer.stop();
    m_animationStep = 0;
}

void NaviGridController::paint(QPainter& painter, const QSize& box)
{
    if (!host().nightSkin())
        return;
    QLinearGradient gradient(0, 0, 0, box.height());
    gradient.setColorAt(0, QColor::fromRgba(0xff1e1915));
    gradient.setColorAt(1, QColor::fromRgba(0xff120f0d));
    painter.fillRect(QRect(QPoint(), box), gradient);
}
