/*
 * Runs free-copy selection on a page: it reads the selection's geometry by script, posts the
 * menu's place to the window, and draws the handles, the locator and the magnifier. Drawing takes
 * two steps: the show and hide methods set a rectangle and invalidate it, and paint() later draws
 * and records where it drew. Hit tests answer from those records, and the next change invalidates
 * them so that the old picture goes away. The selection mode must be on before the menu or the
 * handles can appear, and setSelectionMode() keeps the engine's caret in step with it.
 */
#include "port/selection/SelectionUtils.h"

#include "engine/page/DocumentScript.h"
#include "engine/page/PageScriptInjector.h"
#include "engine/page/WebPageVq.h"
#include "engine/style/BuiltinImageStore.h"
#include "foundation/thread/CoreThreadContext.h"
#include "port/selection/CopyMenuPlacement.h"
#include "port/selection/SelectionScrollBridge.h"
#include "port/selection/TouchSelection.h"
#include "port/window/CWebView.h"
#include "port/view/WindowView.h"
#include "port/window/WindowCommandTable.h"
#include "port/window/WindowCommands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWebFrame>

#include <algorithm>
#include <cmath>

namespace {

const QColor kHandleColour(8, 101, 255);

const char kScrollPart[] = "selectionScroll";
const char kScrollBridge[] = "brisendaSelectionScroll";

// Positions round down and sizes round up, so [10.6, 20.2, 30.1, 15.5] becomes 10, 20, 31, 16.
// Anything but four entries, such as a null box, gives an empty rectangle.
QRect rectOf(const QJsonValue& v)
{
    const QJsonArray a = v.toArray();
    if (a.size() != 4)
        return QRect();
    return QRect(int(std::floor(a[0].toDouble())), int(std::floor(a[1].toDouble())),
        int(std::ceil(a[2].toDouble())), int(std::ceil(a[3].toDouble())));
}

// One past the last unit, unlike QRect::right() and QRect::bottom(), which answer one less.
int right(const QRect& r) { return r.x() + r.width(); }
int bottom(const QRect& r) { return r.y() + r.height(); }

} // namespace

void SelectionScrollBridge::elementScrolled()
{
    if (m_alive)
        m_owner->layerScrolled();
}

SelectionUtils::SelectionUtils(CWebView* window)
    : m_window(window)
    , m_menuTimer(this, &SelectionUtils::menuTimerFired)
    , m_locatorTimer(this, &SelectionUtils::locatorTimerFired)
    , m_alive(std::make_unique<QObject>())
    , m_touch(std::make_unique<TouchSelection>(window, this))
{
    if (!copyMenuSizeReported())
        m_window->postCommand(wcmd::FreeCopyMenuSizeWanted, nullptr);
    if (WebPageVq* page = m_window->page()) {
        // The factory stays with the page's scripts, so it checks this guard before it uses the
        // captured pointer.
        QPointer<QObject> alive(m_alive.get());
        page->scripts()->setFrameBridgeFactory(QLatin1String(kScrollBridge), [this, alive](QWebFrame*) -> QObject* {
            return alive ? new SelectionScrollBridge(this, alive.data()) : nullptr;
        });
        // Element scrolls only: the page's own scrolling is the shell's.
        page->scripts()->setScriptPart(QLatin1String(kScrollPart), QStringLiteral(
            "document.addEventListener('scroll', function (e) {"
            " if (e.target !== document && window.%1) %1.elementScrolled(); }, true);").arg(kScrollBridge));
        // The page that is already there gets both now.
        auto* bridge = new SelectionScrollBridge(this, m_alive.get());
        // The frame now owns the bridge, which may therefore outlive this object; its own guard
        // then keeps elementScrolled() from calling back.
        bridge->setParent(page->mainFrame());
        page->mainFrame()->addToJavaScriptWindowObject(QLatin1String(kScrollBridge), bridge);
        // Scroll events of elements do not bubble, so the listener must be a capturing one. The
        // flag on the window keeps a second listener out when this runs again in the same
        // document.
        runInDocument(*page->mainFrame(), QStringLiteral(
            "if (!window.__selectionScroll) { window.__selectionScroll = 1;"
            " document.addEventListener('scroll', function (e) {"
            " if (e.target !== document && window.%1) %1.elementScrolled(); }, true); }").arg(kScrollBridge));
    }
}

SelectionUtils::~SelectionUtils()
{
    // Stops later documents from getting the bridge and the listener. Those already in a document
    // remain, and fall silent once m_alive is gone.
    if (WebPageVq* page = m_window->page()) {
        page->scripts()->setFrameBridgeFactory(QLatin1String(kScrollBridge), nullptr);
        page->scripts()->setScriptPart(QLatin1String(kScrollPart), QString());
    }
}

bool SelectionUtils::copyMenuSizeReported()
{
    const QSize told = CWebView::freeCopyMenuSize();
    return told.width() > 0 && told.height() > 0;
}

// In screen units. A reported 200 by 80 becomes 220 by 100; until the shell has reported a size,
// 300 by 100 stands in.
QSize SelectionUtils::copyMenuSize()
{
    if (!copyMenuSizeReported())
        return QSize(300, 100);
    return CWebView::freeCopyMenuSize() + QSize(20, 20);
}

// The display's scale wins, then the view's zoom, then 1, so the result is above zero and callers
// can divide by it.
float SelectionUtils::scale() const
{
    const float display = CoreThreadContext::instance().scale();
    if (display > 0)
        return display;
    return m_window->view().zoom() > 0 ? m_window->view().zoom() : 1.0f;
}

// Turns screen units into document units but never below 1, so a thin bar stays visible: at scale
// 5, length(2) rounds 0.4 to 0 and answers 1.
int SelectionUtils::length(int n) const
{
    return std::max(1, int(std::lround(n / scale())));
}

// Document units, cut down rather than rounded: a picture 91 wide at scale 2 is 45. An empty size
// tells the callers that there is no picture to place.
QSize SelectionUtils::pictureSize(int slot) const
{
    const QImage image = BuiltinImageStore::instance().image(slot);
    if (image.isNull())
        return QSize();
    const float s = scale();
    return QSize(int(image.width() / s), int(image.height() / s));
}

void SelectionUtils::setSelectionMode(bool on)
{
    if (on == m_selectionMode)
        return;
    m_selectionMode = on;
    // A cell that was posted is no longer ours to free; when the post fails it still is. The menu
    // records further down follow the same rule.
    auto* cell = new ByteCell { uint8_t(on ? 1 : 0) };
    if (!m_window->postCommand(wcmd::SelectionModeChanged, cell))
        delete cell;
    if (!on && m_copyMenuShown)
        hideCopyMenu();
    // The rectangles must be invalidated before they are cleared, as they alone tell where the
    // handles were drawn. Once empty, they also keep hitHandle() from finding a handle in a later
    // selection before it is painted.
    if (!on) {
        invalidate(m_startHandleRect);
        invalidate(m_endHandleRect);
        m_startHandleRect = m_endHandleRect = QRect();
    }
    // The engine's caret shows exactly while the mode is off.
    if (on && m_window->page())
        m_caret.hide(*m_window->page());
    else
        m_caret.show();
}

void SelectionUtils::setDragging(bool on)
{
    m_dragging = on;
}

// Stopping first leaves one pending shot however often this is called, and the menu is placed from
// the timer rather than inside the caller.
void SelectionUtils::startMenuTimer()
{
    m_menuTimer.stop();
    m_menuTimer.startOneShot(0);
}

void SelectionUtils::menuTimerFired(Timer<SelectionUtils>*)
{
    // A page command or a synchronous engine command waits: the menu later.
    if (CoreThreadContext::instance().flags() != 0) {
        // Tries again every quarter of a second until the flags are clear.
        m_menuTimer.startOneShot(0.25);
        return;
    }
    showCopyMenu();
}

void SelectionUtils::showCopyMenu()
{
    if (!m_selectionMode)
        return;
    const SelectionGeometry g = selectionGeometry();
    if (g.kind == SelectionGeometry::Kind::None)
        return;
    CopyMenuInputs in;
    in.visible = visibleContentRect();
    const QSize menu = copyMenuSize();
    // placeCopyMenu() compares the menu with document rectangles, so its screen size is converted
    // first: 300 wide at scale 2 counts as 150.
    in.menu = QSize(length(menu.width()), length(menu.height()));
    in.sizeReported = copyMenuSizeReported();
    in.range = g.kind == SelectionGeometry::Kind::Range;
    in.startCaret = g.startCaret;
    in.endCaret = g.endCaret;
    in.editableBox = g.editableBox;
    in.firstLineTop = g.firstLineTop;
    in.lastLineBottom = g.lastLineBottom;
    const auto placed = placeCopyMenu(in);
    if (!placed)
        return;
    auto* record = new FreeCopyMenuRecord(*placed);
    if (!m_window->postCommand(wcmd::FreeCopyMenu, record))
        delete record;
    m_copyMenuShown = true;
}

void SelectionUtils::hideCopyMenu()
{
    auto* record = new FreeCopyMenuRecord { 0, 0, -1, 0, 0 };
    if (!m_window->postCommand(wcmd::FreeCopyMenu, record))
        delete record;
    m_copyMenuShown = false;
}

// hideCopyMenu() posts a record on every call; this spares the window one when no menu is up.
void SelectionUtils::hideCopyMenuIfShown()
{
    if (m_copyMenuShown)
        hideCopyMenu();
}

// Centres the picture under the caret, its top on the caret's bottom edge. A caret one unit wide
// at x 100 and a picture 41 wide give 100 + (1 - 41) / 2 = 80.
QRect SelectionUtils::locatorPlacement(const QRect& c) const
{
    const QSize picture = pictureSize(BuiltinImageStore::Locator);
    if (picture.isEmpty() || c.isNull())
        return QRect();
    const int x = c.x() + (std::max(1, int(std::lround(c.width() / scale()))) - picture.width()) / 2;
    return QRect(x, c.y() + c.height(), picture.width(), picture.height());
}

void SelectionUtils::showLocator()
{
    const QRect caret = caretRect();
    // Kept for hitLocator(), which sizes its touch margin by it.
    m_caretHeight = caret.height();
    const QRect placed = locatorPlacement(caret);
    // Covers the place last drawn as well as the new one, so a moving locator leaves no copy
    // behind. The painted rectangle itself changes only when paint() draws.
    invalidate(m_paintedLocatorRect.united(placed));
    m_locatorRect = placed;
    m_locatorShown = true;
}

void SelectionUtils::hideLocator()
{
    invalidate(m_paintedLocatorRect.united(m_locatorRect));
    m_locatorRect = QRect();
    // Cleared too, so that hitLocator() stops answering for a picture that is going away.
    m_paintedLocatorRect = QRect();
    m_locatorShown = false;
}

void SelectionUtils::hideLocatorAndMagnifier()
{
    hideLocator();
    m_dragging = false;
    m_locatorTimer.stop();
    hideMagnifier();
}

// The three seconds count from the latest call, so activity keeps the locator up.
void SelectionUtils::restartLocatorTimer()
{
    m_locatorTimer.stop();
    m_locatorTimer.startOneShot(3.0);
}

void SelectionUtils::stopLocatorTimer()
{
    m_locatorTimer.stop();
}

void SelectionUtils::locatorTimerFired(Timer<SelectionUtils>*)
{
    hideLocator();
}

// Enlarges the line to 0.4445 of the picture's height but never shrinks it. With a picture 100
// high, a line of 20 gives 44.45 / 20 = 2.22, while a line of 50 would give 0.89 and stays at 1.
double SelectionUtils::magnification(double pictureHeight, double lineHeight)
{
    // No line under the finger: shown at its own size.
    if (lineHeight <= 0)
        return 1.0;
    return std::max(1.0, pictureHeight * 0.4445 / lineHeight);
}

// Settles two rectangles for paintMagnifier(): the part of the page to show and the place to draw
// it. Without a picture or a page it takes the magnifier down instead.
void SelectionUtils::showMagnifier(const QPoint& finger)
{
    const QSize picture = pictureSize(BuiltinImageStore::Magnifier);
    if (picture.isEmpty() || !m_window->page()) {
        hideMagnifier();
        return;
    }
    // The line under the finger, from the text position there.
    const QJsonObject line = QJsonDocument::fromJson(runInDocument(*m_window->page()->mainFrame(), QStringLiteral(
        "(function (x, y) { var r = document.caretRangeFromPoint && document.caretRangeFromPoint(x, y);"
        " if (!r) return ''; var l = r.getClientRects(); var b = l.length ? l[0] : r.getBoundingClientRect();"
        " return JSON.stringify({ r: [b.left, b.top, b.width, b.height] }); })(%1, %2)")
        .arg(finger.x()).arg(finger.y())).toString().toUtf8()).object();
    QRect lineRect = rectOf(line.value(QLatin1String("r")));
    // With no text under the finger the finger's own point serves as a line of no height, which
    // magnification() answers with 1.
    if (lineRect.height() <= 0)
        lineRect = QRect(finger.x(), finger.y(), 0, 0);
    const double m = magnification(picture.height(), lineRect.height());
    // The source is the picture's size divided by the magnification, so it fills the picture once
    // enlarged: 200 by 100 at 2.2225 takes 89 by 44 of the page, centred on the finger across and
    // on the line down.
    const int sw = int(picture.width() / m);
    const int sh = int(picture.height() / m);
    const int lineMiddle = lineRect.y() + lineRect.height() / 2;
    m_magnifierSource = QRect(finger.x() - sw / 2, lineMiddle - sh / 2, sw, sh);
    // Centred on the finger above the line, kept inside the visible area.
    const QRect v = visibleContentRect();
    const int gap = int(0.1 * std::min(v.width(), v.height()));
    int x = finger.x() - picture.width() / 2;
    int y = lineRect.y() - gap - picture.height();
    if (y < v.y())
        y = std::max(v.y(), lineRect.y() + lineRect.height() + int(0.27775 * picture.height()));
    // The inner max keeps the upper bound from falling under the lower one when the picture is
    // wider than the view, which std::clamp does not allow.
    x = std::clamp(x, v.x(), std::max(v.x(), right(v) - picture.width()));
    y = std::min(y, std::max(v.y(), bottom(v) - picture.height()));
    const QRect placed(x, y, picture.width(), picture.height());
    invalidate(m_paintedMagnifierRect.united(placed));
    m_magnifierRect = placed;
}

void SelectionUtils::hideMagnifier()
{
    invalidate(m_paintedMagnifierRect.united(m_magnifierRect));
    // An empty rectangle is what makes paintMagnifier() draw nothing.
    m_magnifierRect = QRect();
}

// Tests the place last drawn, widened for a finger: with a caret 20 high it reaches 10 further to
// each side and 20 further up and down, so a touch on the caret above the picture counts as well.
bool SelectionUtils::hitLocator(const QPoint& point) const
{
    if (m_paintedLocatorRect.isEmpty())
        return false;
    const int h = m_caretHeight;
    return m_paintedLocatorRect.adjusted(-h / 2, -h, h / 2, h).contains(point);
}

int SelectionUtils::hitHandle(const QPoint& point) const
{
    if (!m_selectionMode)
        return 0;
    // The end handle is asked first, so it wins where the two overlap on a short selection. The
    // answers are 2 for the end, 1 for the start and 0 for neither.
    if (m_endHandleRect.contains(point))
        return 2;
    if (m_startHandleRect.contains(point))
        return 1;
    return 0;
}

QRect SelectionUtils::endHandleBar(const SelectionGeometry& g) const
{
    const int t = length(2);
    return QRect(right(g.endCaret) - t, g.endCaret.y(), t, g.endCaret.height());
}

// The bar's right edge meets that of the one-unit caret, so a selection starting at x 50 with a
// bar 2 wide has it from 49 to 51.
QRect SelectionUtils::startHandleBar(const SelectionGeometry& g) const
{
    const int t = length(2);
    return QRect(right(g.startCaret) - t, g.startCaret.y(), t, g.startCaret.height());
}

QRect SelectionUtils::endHandlePicture(const SelectionGeometry& g) const
{
    const QSize p = pictureSize(BuiltinImageStore::SelectionHandleEnd);
    if (p.isEmpty())
        return QRect();
    const QRect bar = endHandleBar(g);
    // The picture hangs from the bar and overlaps it by one unit, so no gap shows between them.
    return QRect(bar.x() + (bar.width() - p.width()) / 2, bottom(bar) - 1, p.width(), p.height());
}

QRect SelectionUtils::startHandlePicture(const SelectionGeometry& g) const
{
    const QSize p = pictureSize(BuiltinImageStore::SelectionHandleStart);
    if (p.isEmpty())
        return QRect();
    const QRect bar = startHandleBar(g);
    // Here the picture stands on top of the bar, again with one unit shared: a bar at y 100 and a
    // picture 30 high put its top at 71 and its bottom edge at 101.
    return QRect(bar.x() + (bar.width() - p.width()) / 2, bar.y() + 1 - p.height(), p.width(), p.height());
}

void SelectionUtils::selectRangeAndShowMenu()
{
    const SelectionGeometry g = selectionGeometry();
    if (g.kind != SelectionGeometry::Kind::Range)
        return;
    // Outside editable content a focused element gives up the focus. The range is taken before
    // blur() and set again after it, so the selection survives whatever the blur does to it.
    if (g.editableBox.isEmpty() && m_window->page())
        runInDocument(*m_window->page()->mainFrame(), QStringLiteral(
            "(function () { var s = window.getSelection(), r = s.rangeCount ? s.getRangeAt(0) : null;"
            " if (document.activeElement && document.activeElement !== document.body) document.activeElement.blur();"
            " if (r) { s.removeAllRanges(); s.addRange(r); } })()"));
    // Must come before showCopyMenu(), which does nothing while the mode is off.
    setSelectionMode(true);
    showCopyMenu();
    hideLocatorAndMagnifier();
    // Only asks for a repaint; paintHandles() fills in the rectangles that hitHandle() uses.
    invalidate(startHandleBar(g).united(startHandlePicture(g)));
    invalidate(endHandleBar(g).united(endHandlePicture(g)));
}

// Answers true and shows the locator for three seconds only if the focused field holds text. The
// empty choice at the end of the type pattern admits an input with an empty type, and other
// editable elements do not count.
bool SelectionUtils::focusTextField()
{
    WebPageVq* page = m_window->page();
    if (!page)
        return false;
    // A field with text to move in: an input with a value, a text area with text.
    const bool hasText = runInDocument(*page->mainFrame(), QStringLiteral(
        "(function (e) { if (!e) return false; var t = e.tagName;"
        " if (t === 'INPUT') return /^(text|search|url|tel|email|password|number|)$/i.test(e.type) && e.value.length > 0;"
        " return t === 'TEXTAREA' && e.value.length > 0; })(document.activeElement)")).toBool();
    if (!hasText)
        return false;
    showLocator();
    restartLocatorTimer();
    return true;
}

// The word grows from the touched offset both ways until white space: offset 3 in "a cat sat"
// gives 2 to 5, "cat". A point on white space with none but white space beside it selects nothing
// new, and the last step then works from the selection as it stands.
void SelectionUtils::selectAtPoint(const QPoint& point)
{
    WebPageVq* page = m_window->page();
    if (!page)
        return;
    // A link's whole text, else the word at the point without its spaces.
    runInDocument(*page->mainFrame(), QStringLiteral(
        "(function (x, y) { var c = document.caretRangeFromPoint(x, y); if (!c) return;"
        " var n = c.startContainer, e = n.nodeType === 1 ? n : n.parentNode, a = e && e.closest ? e.closest('a[href]') : null;"
        " var r = document.createRange();"
        " if (a) r.selectNodeContents(a);"
        " else if (n.nodeType === 3) { var t = n.data, i = c.startOffset, j = c.startOffset;"
        "  while (i > 0 && !/\\s/.test(t[i - 1])) --i; while (j < t.length && !/\\s/.test(t[j])) ++j;"
        "  if (i === j) return; r.setStart(n, i); r.setEnd(n, j); }"
        " else return;"
        " var s = window.getSelection(); s.removeAllRanges(); s.addRange(r); })(%1, %2)")
        .arg(point.x()).arg(point.y()));
    selectRangeAndShowMenu();
}

void SelectionUtils::paintHandles(QPainter& painter, const QRect& dirty)
{
    const SelectionGeometry g = selectionGeometry();
    if (g.kind != SelectionGeometry::Kind::Range)
        return;
    struct Handle {
        QRect bar;
        QRect picture;
        int slot;
        // The record that hitHandle() and later invalidations read. A handle skipped below keeps
        // its earlier one.
        QRect* painted;
    };
    const Handle handles[] = {
        { startHandleBar(g), startHandlePicture(g), BuiltinImageStore::SelectionHandleStart, &m_startHandleRect },
        { endHandleBar(g), endHandlePicture(g), BuiltinImageStore::SelectionHandleEnd, &m_endHandleRect },
    };
    for (const Handle& h : handles) {
        if (h.picture.isEmpty())
            continue;
        const QRect both = h.bar.united(h.picture);
        if (!both.intersects(dirty))
            continue;
        // Inside an editable box a handle whose picture starts outside the box is left out, as
        // when its end of the selection has scrolled out of view there.
        if (!g.editableBox.isEmpty() && !g.editableBox.contains(h.picture.topLeft()))
            continue;
        painter.fillRect(h.bar, kHandleColour);
        painter.drawImage(h.picture, BuiltinImageStore::instance().image(h.slot));
        *h.painted = both;
    }
}

void SelectionUtils::paintMagnifier(QPainter& painter)
{
    const QImage picture = BuiltinImageStore::instance().image(BuiltinImageStore::Magnifier);
    if (picture.isNull() || m_magnifierRect.isEmpty() || !m_window->page())
        return;
    const QRect& r = m_magnifierRect;
    // The lens, in the picture's own 167 × 91 space scaled to its drawn size.
    QPainterPath lens;
    // The control points lie outside the picture, but the curves do not reach them: at their
    // middle they come to x 162 on the right and 5 on the left, within the width of 167.
    lens.moveTo(20, 7);
    lens.lineTo(147, 7);
    lens.quadTo(177, 46, 147, 86);
    lens.lineTo(20, 86);
    lens.quadTo(-10, 46, 20, 7);
    QTransform toRect;
    toRect.translate(r.x(), r.y());
    toRect.scale(r.width() / 167.0, r.height() / 91.0);
    const QPainterPath clip = toRect.map(lens);
    painter.save();
    painter.setClipPath(clip, Qt::IntersectClip);
    // The night theme's dark page behind the lens.
    painter.fillRect(r, m_window->hookSettings().nightTheme ? QColor::fromRgba(0xFF0B0C10) : QColor(Qt::white));
    if (!m_magnifierSource.isEmpty()) {
        painter.save();
        // Read from the last call back: the source's corner moves to the origin, is enlarged, then
        // lands on the corner of the drawn rectangle. A source 100 wide drawn 200 wide is doubled.
        painter.translate(r.x(), r.y());
        painter.scale(double(r.width()) / m_magnifierSource.width(), double(r.height()) / m_magnifierSource.height());
        painter.translate(-m_magnifierSource.x(), -m_magnifierSource.y());
        m_window->page()->mainFrame()->render(&painter, QRegion(m_magnifierSource));
        painter.restore();
    }
    // Drops the lens clip before the picture goes on top, so its frame is drawn whole.
    painter.restore();
    painter.drawImage(r, picture);
    m_paintedMagnifierRect = r;
}

void SelectionUtils::paint(QPainter& painter, const QRect& dirty)
{
    if (m_selectionMode)
        paintHandles(painter, dirty);
    if (m_locatorShown && !m_locatorRect.isEmpty()) {
        const QImage locator = BuiltinImageStore::instance().image(BuiltinImageStore::Locator);
        if (!locator.isNull() && m_locatorRect.intersects(dirty)) {
            painter.drawImage(m_locatorRect, locator);
            // Recorded only when really drawn, so a paint elsewhere on the page does not change
            // what hitLocator() answers.
            m_paintedLocatorRect = m_locatorRect;
        }
    }
    // Drawn last, so the magnifier lies over the handles and the locator.
    if (m_selectionMode || (m_locatorShown && m_dragging) || m_magnifierHold)
        paintMagnifier(painter);
}

// The selected text has moved under decorations placed in page coordinates, so both the old and
// the new places need painting. The handles follow from fresh geometry and the magnifier goes
// away; a dragged locator is placed again from the caret.
void SelectionUtils::layerScrolled()
{
    int slot = -1;
    if (m_selectionMode)
        slot = BuiltinImageStore::SelectionHandleEnd;
    else if (m_locatorShown && m_dragging)
        slot = BuiltinImageStore::Locator;
    else
        return;
    const QImage margin = BuiltinImageStore::instance().image(slot);
    const int grow = margin.isNull() ? 0 : int(margin.height() / scale());
    if (slot == BuiltinImageStore::SelectionHandleEnd) {
        const SelectionGeometry g = selectionGeometry();
        for (QRect* old : { &m_startHandleRect, &m_endHandleRect })
            invalidate(old->adjusted(-grow, -grow, grow, grow));
        invalidate(startHandleBar(g).united(startHandlePicture(g)).adjusted(-grow, -grow, grow, grow));
        invalidate(endHandleBar(g).united(endHandlePicture(g)).adjusted(-grow, -grow, grow, grow));
        hideMagnifier();
    } else {
        invalidate(m_paintedLocatorRect.adjusted(-grow, -grow, grow, grow));
        showLocator();
        invalidate(m_locatorRect.adjusted(-grow, -grow, grow, grow));
        // The middle of the last source stands in for the finger, whose position is not kept.
        if (!m_magnifierSource.isEmpty())
            showMagnifier(m_magnifierSource.center());
    }
}

void SelectionUtils::invalidate(const QRect& rect)
{
    // Callers may pass rectangles of things not drawn yet; empty ones stop here.
    if (!rect.isEmpty())
        m_window->view().invalidateRect(rect);
}

QRect SelectionUtils::visibleContentRect() const
{
    return m_window->view().visibleContentRect();
}

QRect SelectionUtils::caretRect() const
{
    if (WebPageVq* page = m_window->page()) {
        // The engine's input caret is preferred, and the start of the selection serves when it has
        // no height. With neither, the empty result makes locatorPlacement() answer no place.
        const QRect focus = page->inputMethodQuery(Qt::ImMicroFocus).toRect();
        if (focus.isValid() && focus.height() > 0)
            return focus;
    }
    return selectionGeometry().startCaret;
}

// Asks the main frame's document for the selection. Rectangles without any size are dropped, and
// the range's bounding box stands in if none remain, so an existing range yields at least one. The
// editable box is that of the outermost editable ancestor, so nested editable elements count as
// one field.
SelectionGeometry SelectionUtils::selectionGeometry() const
{
    SelectionGeometry g;
    WebPageVq* page = m_window->page();
    if (!page)
        return g;
    const QString json = runInDocument(*page->mainFrame(), QStringLiteral(
        "(function () { var s = window.getSelection(); if (!s || !s.rangeCount) return '';"
        " var r = s.getRangeAt(0), l = r.getClientRects(), rects = [];"
        " for (var i = 0; i < l.length; ++i) { var q = l[i]; if (q.width > 0 || q.height > 0) rects.push([q.left, q.top, q.width, q.height]); }"
        " if (!rects.length) { var b = r.getBoundingClientRect(); rects.push([b.left, b.top, b.width, b.height]); }"
        " var n = r.startContainer, e = n.nodeType === 1 ? n : n.parentNode, box = null;"
        " if (e && e.isContentEditable) { while (e.parentNode && e.parentNode.isContentEditable) e = e.parentNode;"
        "  var eb = e.getBoundingClientRect(); box = [eb.left, eb.top, eb.width, eb.height]; }"
        " return JSON.stringify({ collapsed: r.collapsed, rects: rects, box: box }); })()")).toString();
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    const QJsonArray rects = o.value(QLatin1String("rects")).toArray();
    if (rects.isEmpty())
        return g;
    const QRect first = rectOf(rects.first());
    const QRect last = rectOf(rects.last());
    g.kind = o.value(QLatin1String("collapsed")).toBool() ? SelectionGeometry::Kind::Caret : SelectionGeometry::Kind::Range;
    // Lines of [10, 20, 100, 16] and [10, 36, 60, 16] give a start caret at 10, 20 and an end
    // caret at x 69, the last unit inside the selection, with 20 as the first top and 52 as the
    // last bottom.
    g.startCaret = QRect(first.x(), first.y(), 1, first.height());
    g.endCaret = QRect(right(last) - 1, last.y(), 1, last.height());
    g.firstLineTop = first.y();
    g.lastLineBottom = bottom(last);
    g.editableBox = rectOf(o.value(QLatin1String("box")));
    return g;
}
