/*
 * Turns a touch's press, move and release into changes of the page's selection: injected script
 * works on the text, and C++ keeps the state of the gesture. A press either takes hold of a handle
 * or, in selection mode, lands elsewhere, and m_handleMode records which. Moves then drag the held
 * end to nearby text or scroll an editable element, and the release ends the drag or judges a tap.
 * m_pressTaken links the three, so a move or release is ignored unless the press before it was
 * taken. Menu, locator and handles are changed through the controller.
 */
#include "port/selection/TouchSelection.h"

#include "engine/page/DocumentScript.h"
#include "engine/page/WebPageVq.h"
#include "foundation/thread/CoreThreadContext.h"
#include "port/fieldinput/TouchSelectionMetrics.h"
#include "port/selection/SelectionUtils.h"
#include "port/window/CWebView.h"

#include <QWebFrame>

#include <algorithm>

namespace {

// The script side: text positions under points and the selection's ends.
const char kTouchScript[] = R"JS(
if (!window.__brisendaTouch) window.__brisendaTouch = {
  textRects: function (node) {
    var r = document.createRange(); r.selectNodeContents(node); return r.getClientRects();
  },
  // The nearest text node in the touch rectangle: its point, or ''.
  nearest: function (px, py, w, h) {
    var left = px - w, top = py - h, right = px + w + 1, bottom = py + h + 1;
    var nodes = [], best = null, bestDistance = -1, bestPoint = null;
    for (var sy = top; sy < bottom; sy += Math.max(1, Math.floor(h / 4)))
      for (var sx = left; sx < right; sx += Math.max(1, Math.floor(w / 4))) {
        var c = document.caretRangeFromPoint(sx, sy);
        if (c && c.startContainer.nodeType === 3 && nodes.indexOf(c.startContainer) < 0) nodes.push(c.startContainer);
      }
    nodes.sort(function (a, b) { return a.compareDocumentPosition(b) & 4 ? -1 : 1; });
    for (var i = 0; i < nodes.length; ++i) {
      var rects = this.textRects(nodes[i]);
      for (var j = 0; j < rects.length; ++j) {
        var q = rects[j];
        var l = Math.max(q.left, left), t = Math.max(q.top, top), r = Math.min(q.right, right), b = Math.min(q.bottom, bottom);
        if (r <= l || b <= t) continue;
        var cx = (l + r) / 2 - px, cy = (t + b) / 2 - py, d = cx * cx + cy * cy;
        if (best === null || d < bestDistance) {
          best = nodes[i]; bestDistance = d;
          bestPoint = [Math.min(Math.max(px, l + 1), r - 1), Math.min(Math.max(py, t + 1), b - 1)];
        }
      }
    }
    return bestPoint ? Math.round(bestPoint[0]) + ',' + Math.round(bestPoint[1]) : '';
  },
  // Makes the held end the selection's extent (1 start, 2 end).
  hold: function (mode) {
    var s = window.getSelection(); if (!s.rangeCount) return;
    var r = s.getRangeAt(0);
    if (mode === 1) s.setBaseAndExtent(r.endContainer, r.endOffset, r.startContainer, r.startOffset);
    else s.setBaseAndExtent(r.startContainer, r.startOffset, r.endContainer, r.endOffset);
  },
  // Moves the extent to the text at the point; the ends never cross.
  extendTo: function (x, y, mode) {
    var s = window.getSelection(), t = document.caretRangeFromPoint(x, y);
    if (!t || !s.rangeCount) return false;
    var base = document.createRange(); base.setStart(s.anchorNode, s.anchorOffset);
    var order = base.compareBoundaryPoints(Range.START_TO_START, t);
    if ((mode === 2 && order >= 0) || (mode === 1 && order <= 0)) return false;
    s.setBaseAndExtent(s.anchorNode, s.anchorOffset, t.startContainer, t.startOffset);
    return true;
  },
  contains: function (x, y) {
    var s = window.getSelection(); if (!s.rangeCount || s.isCollapsed) return false;
    var rects = s.getRangeAt(0).getClientRects();
    for (var i = 0; i < rects.length; ++i) {
      var q = rects[i]; if (x >= q.left && x < q.right && y >= q.top && y < q.bottom) return true;
    }
    return false;
  },
  editable: function () {
    // A text field's own selection shows outside as a place beside the field.
    var f = document.activeElement;
    try { if (f && /^(INPUT|TEXTAREA)$/.test(f.tagName) && f.selectionEnd > f.selectionStart) return true; } catch (x) { }
    var s = window.getSelection(); if (!s.rangeCount) return false;
    var n = s.getRangeAt(0).startContainer, e = n.nodeType === 1 ? n : n.parentNode;
    return !!(e && e.isContentEditable);
  },
  // The focused field (or editable block) under the point scrolls by
  // (dx, dy) while it still can: true when it moved.
  scrollField: function (x, y, dx, dy) {
    var f = document.activeElement, b = f && f.getBoundingClientRect();
    var field = f && /^(INPUT|TEXTAREA)$/.test(f.tagName) && x >= b.left && x < b.right && y >= b.top && y < b.bottom;
    var e = field ? f : document.elementFromPoint(x, y);
    if (!e || !(field || e.isContentEditable)) return false;
    for (; e && e.nodeType === 1; e = e.parentNode) {
      var w = e.scrollWidth - e.clientWidth, h = e.scrollHeight - e.clientHeight;
      if (w <= 0 && h <= 0) continue;
      var left = Math.min(Math.max(e.scrollLeft + dx, 0), Math.max(w, 0));
      var top = Math.min(Math.max(e.scrollTop + dy, 0), Math.max(h, 0));
      if (left === e.scrollLeft && top === e.scrollTop) continue;
      e.scrollLeft = left; e.scrollTop = top;
      return true;
    }
    return false;
  },
  empty: function () { var s = window.getSelection(); return !this.editable() && (!s.rangeCount || s.isCollapsed); },
  endTap: function (x, y, caret) {
    var s = window.getSelection();
    s.removeAllRanges();
    if (document.activeElement && document.activeElement !== document.body && !caret) document.activeElement.blur();
    if (caret) { var c = document.caretRangeFromPoint(x, y); if (c) { c.collapse(true); s.addRange(c); } }
  }
};
)JS";

} // namespace

// Both pointers are borrowed and must outlive this object, as the handlers use them without a null
// check.
TouchSelection::TouchSelection(CWebView* window, SelectionUtils* controller)
    : m_window(window)
    , m_controller(controller)
{
}

QString TouchSelection::run(const QString& call)
{
    WebPageVq* page = m_window->page();
    if (!page)
        return QString();
    QWebFrame* frame = page->mainFrame();
    // Sent before each call because a newly loaded document does not have the helper yet; the
    // guard at the top of the script keeps an existing one.
    runInDocument(*frame, QString::fromLatin1(kTouchScript));
    // Replies come back as text, a script boolean as "true" or "false", which is why callers
    // compare strings.
    return runInDocument(*frame, call).toString();
}

bool TouchSelection::findNearestNodeInTouchRect(const QSize& padding, QPoint& point)
{
    // Script probes the rectangle in steps of a quarter of the padding (every 5 pixels for a
    // padding of 20), collects the text nodes it meets and takes the line box whose visible part
    // has its centre nearest the finger. The answer is the finger's point pulled just inside that
    // part.
    const QString found = run(QStringLiteral("__brisendaTouch.nearest(%1, %2, %3, %4)")
                                  .arg(point.x()).arg(point.y()).arg(padding.width()).arg(padding.height()));
    const QStringList xy = found.split(QLatin1Char(','));
    // An empty reply splits into a single part, so with no text near or no page the caller's point
    // stays as it was.
    if (xy.size() != 2)
        return false;
    point = QPoint(xy[0].toInt(), xy[1].toInt());
    return true;
}

void TouchSelection::updateSelectionToPoint(const QPoint& point)
{
    // The old places of both handles and, once painted, their new ones.
    m_controller->layerScrolled();
    // The anchor is the end that is not held. Script refuses a point that reaches or passes it:
    // the end handle (2) needs text after the anchor, the start handle (1) text before it, so a
    // drag cannot collapse or flip the selection.
    run(QStringLiteral("__brisendaTouch.extendTo(%1, %2, %3)").arg(point.x()).arg(point.y()).arg(m_handleMode));
    m_controller->layerScrolled();
}

bool TouchSelection::handleSelectionPressEvent(const QPoint& p)
{
    // Cleared before any early return, so a refused press also disables the moves and the release
    // that follow it.
    m_pressTaken = false;
    if (!m_window->page())
        return false;
    m_lastPress = p;
    const int onHandle = m_controller->hitHandle(p);
    if (onHandle) {
        m_handleMode = onHandle;
        m_controller->setDragging(true);
        m_controller->stopLocatorTimer();
        const SelectionGeometry g = m_controller->selectionGeometry();
        // The offset computed from this caret is fixed for the whole drag. With the end caret's
        // centre at y 100 and the finger at 130 it is -30, so later moves aim 30 above the finger.
        // It is never positive for the end handle and never negative for the start handle.
        const QRect caret = onHandle == 2 ? g.endCaret : g.startCaret;
        // The moving end follows the caret line, not the fingertip.
        m_fingerOffset = onHandle == 2 ? std::min(0, caret.center().y() - p.y()) : std::max(0, caret.center().y() - p.y());
        // Makes the held end the selection's extent, which is the end that extendTo moves; without
        // this a drag of the start handle would move the wrong end.
        run(QStringLiteral("__brisendaTouch.hold(%1)").arg(onHandle));
    } else {
        if (!m_controller->selectionMode())
            return false;
        // The selection may have gone since the mode began, for instance by the page's own script.
        // The mode is then ended and the press left to the caller.
        if (run(QStringLiteral("__brisendaTouch.empty()")) == QLatin1String("true")) {
            m_controller->setSelectionMode(false);
            return false;
        }
        // Mode 0 is a press off the handles; the moves and the release decide whether it was a pan
        // or a tap.
        m_handleMode = 0;
        m_fingerOffset = 0;
    }
    // Kept with the offset applied, since the move handler compares and subtracts points in that
    // same form.
    m_current = QPoint(p.x(), p.y() + m_fingerOffset);
    m_controller->hideCopyMenuIfShown();
    m_pressTaken = true;
    return true;
}

bool TouchSelection::handleSelectionMoveEvent(const QPoint& p)
{
    if (!m_pressTaken || !m_window->page())
        return false;
    const QPoint q(p.x(), p.y() + m_fingerOffset);
    // No change since the last event: the touch stays taken, without another round of script.
    if (q == m_current)
        return true;
    if (m_handleMode == 0) {
        // A finger that pans over a field of the selection scrolls the
        // field's text; elsewhere the shell scrolls the page.
        const QPoint delta = m_current - q;
        // The field is looked up at the press point, so a pan stays with the field it began on
        // even when the finger leaves it. A finger going from y 200 to 180 gives a dy of 20 and
        // raises scrollTop by up to 20.
        const bool scrolled = run(QStringLiteral("__brisendaTouch.scrollField(%1, %2, %3, %4)")
                                      .arg(m_lastPress.x()).arg(m_lastPress.y()).arg(delta.x()).arg(delta.y()))
            == QLatin1String("true");
        // Advanced even when nothing scrolled, so each delta covers only the latest step.
        m_current = q;
        if (scrolled) {
            m_controller->hideLocatorAndMagnifier();
            m_controller->layerScrolled();
        }
        // False tells the caller that no field moved; the press remains taken, so a later move can
        // still scroll.
        return scrolled;
    }
    m_current = q;
    QPoint target = q;
    const int padding = touchselection::touchPadding(CoreThreadContext::instance().scale());
    // No text within the padding leaves the selection alone, but the drag goes on and the event
    // still counts as handled.
    if (!findNearestNodeInTouchRect(QSize(padding, padding), target))
        return true;
    updateSelectionToPoint(target);
    return true;
}

bool TouchSelection::handleSelectionReleaseEvent(const QPoint& p)
{
    if (!m_pressTaken)
        return false;
    m_pressTaken = false;
    bool result = false;
    // The end of a handle drag is settled first, so even a drag that hardly moved is not judged as
    // a tap.
    if (m_handleMode != 0) {
        m_controller->setDragging(false);
        m_controller->restartLocatorTimer();
        m_controller->startMenuTimer();
        result = true;
    } else if (touchselection::isTap(m_lastPress, p, CoreThreadContext::instance().scale())) {
        // Both answers are needed before endTap runs, because it removes the ranges they are read
        // from.
        const bool editable = run(QStringLiteral("__brisendaTouch.editable()")) == QLatin1String("true");
        const bool inside = run(QStringLiteral("__brisendaTouch.contains(%1, %2)").arg(m_lastPress.x()).arg(m_lastPress.y()))
            == QLatin1String("true");
        // A tap inside a range of page text keeps it; anywhere else it ends the mode.
        if (editable || !inside) {
            // Within editable text a tap inside the selection leaves a caret at that point; in the
            // other cases that get here the selection is cleared and the focused element blurred.
            m_controller->setSelectionMode(false);
            run(QStringLiteral("__brisendaTouch.endTap(%1, %2, %3)").arg(m_lastPress.x()).arg(m_lastPress.y())
                    .arg(editable && inside ? QStringLiteral("true") : QStringLiteral("false")));
        } else {
            m_controller->startMenuTimer();
        }
        // Of all taps, only one that placed a caret is reported as handled.
        result = editable && inside;
    } else {
        // The finger travelled too far for a tap, so this was a pan: the selection stays and the
        // menu hidden by the press is timed to return.
        m_controller->startMenuTimer();
    }
    // Forgetting the handle here keeps handleMode() from reporting a finished drag.
    m_handleMode = 0;
    m_lastPress = QPoint();
    m_current = p;
    m_controller->hideLocatorAndMagnifier();
    return result;
}
