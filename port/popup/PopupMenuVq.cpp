/*
 * Keeps the engine's half of a select list's popup. The maker creates the object, and show copies
 * the rows, works out the geometry from the font and element rectangle set beforehand, and posts a
 * record to the window holding the list. The shell's choice comes back by id through forId to
 * choose, which emits the selection. m_shown says whether the shell still has a popup to close:
 * show sets it, choose and hide clear it.
 */
#include "port/popup/PopupMenuVq.h"

#include "engine/page/WebPageVq.h"
#include "engine/platform/SelectMethodFactory.h"
#include "port/popup/PopupGeometry.h"
#include "port/window/CWebView.h"
#include "port/window/WindowCommands.h"

#include <QFontMetrics>
#include <QWebFrame>
#include <map>

namespace {

// Entries do not own their popups: the constructor adds one and the destructor removes it, so a
// pointer found here is to a live object.
std::map<int, PopupMenuVq*>& popups()
{
    static std::map<int, PopupMenuVq*> live;
    return live;
}

// Incremented before use, so ids start at 1 and a choice record left at its default id of 0
// matches no popup.
int s_nextId = 0;

// The window whose page holds the opened list: a select has the focus there
// (the active window first).
CWebView* windowOfOpenedList()
{
    // The first window with a focused select is kept unless a later one is active.
    CWebView* found = nullptr;
    for (CWebView* window : CWebView::liveWindows()) {
        if (window->isClosed() || !window->page())
            continue;
        QWebPage* page = window->page();
        // A select inside a child frame is the active element of that frame's document only; the
        // main document would report the frame element instead.
        QWebFrame* frame = page->currentFrame() ? page->currentFrame() : page->mainFrame();
        const bool select = frame->evaluateJavaScript(QStringLiteral(
            "!!document.activeElement && document.activeElement.tagName === 'SELECT'")).toBool();
        if (select && (!found || window->isActive()))
            found = window;
    }
    return found;
}

QWebSelectMethod* makePopup()
{
    return new PopupMenuVq;
}

constexpr int kScrollbarThickness = 11;

} // namespace

PopupMenuVq::PopupMenuVq()
    : m_id(++s_nextId)
{
    popups()[m_id] = this;
}

PopupMenuVq::~PopupMenuVq()
{
    // Unregistered before hiding, so a choice that comes in from now on no longer finds this
    // object.
    popups().erase(m_id);
    if (m_shown)
        hide();
}

void PopupMenuVq::install()
{
    SelectMethodFactory::setMaker(&makePopup);
}

PopupMenuVq* PopupMenuVq::forId(int id)
{
    auto it = popups().find(id);
    return it == popups().end() ? nullptr : it->second;
}

QString PopupMenuVq::itemText(int index) const
{
    return index >= 0 && index < listSize() ? m_rows[size_t(index)].text : QString();
}

void PopupMenuVq::show(const QWebSelectData& data)
{
    m_window = windowOfOpenedList();
    m_rows.clear();
    int selected = -1;
    const QFontMetrics metrics(m_font);
    QFont bold = m_font;
    bold.setBold(true);
    const QFontMetrics boldMetrics(bold);
    int widest = 0;
    for (int i = 0; i < data.itemCount(); ++i) {
        PopupRow row;
        row.text = data.itemText(i);
        row.type = uint8_t(data.itemType(i) == QWebSelectData::Group ? 1 : data.itemType(i) == QWebSelectData::Separator ? 2 : 0);
        row.enabled = data.itemIsEnabled(i) ? 1 : 0;
        row.selected = data.itemIsSelected(i) ? 1 : 0;
        // A list may have several selected rows; the first one gets the focus.
        if (row.selected && selected < 0)
            selected = i;
        // Group titles are measured in bold, which can be wider than the plain font used for other
        // rows.
        if (!row.text.isEmpty())
            widest = std::max(widest, (row.type == 1 ? boldMetrics : metrics).horizontalAdvance(row.text));
        m_rows.push_back(row);
    }
    // The rows are filled in even without a window, so itemText and listSize still answer.
    if (!m_window)
        return;
    // Contents to window coordinates: the shell keeps the page's scroll.
    const QPoint scroll = m_window->page()->mainFrame()->scrollPosition();
    PopupGeometryInput in;
    in.control = m_element.translated(-scroll);
    in.screen = QRect(QPoint(0, 0), m_window->page()->viewportSize());
    in.fontHeight = metrics.height();
    in.listSize = listSize();
    in.widestItem = widest;
    in.scrollbarThickness = kScrollbarThickness;
    const PopupGeometry geometry = computePopupGeometry(in);
    m_rect = geometry.rect;
    m_itemHeight = geometry.itemHeight;
    m_scrollbar = geometry.hasScrollbar;
    m_scrollOffset = 0;
    m_focused = 0;
    // Needs the rows, rectangle, row height and scroll bar flag set above, since focusing may
    // scroll. A disabled selected row is refused and the focus stays on row 0.
    if (selected >= 0)
        setFocusedIndex(selected);

    auto* record = new PopupMenuRecord;
    record->rect = in.control;
    record->popupId = m_id;
    record->show = 1;
    record->rows = m_rows;
    record->popupRect = m_rect;
    record->itemHeight = m_itemHeight;
    record->visibleRows = geometry.visibleRows();
    record->focusedIndex = m_focused;
    record->hasScrollbar = m_scrollbar ? 1 : 0;
    m_shown = true;
    m_window->postMenuRequest(new CWebView::MenuRequest { wcmd::PopupMenu, record });
}

void PopupMenuVq::hide()
{
    if (!m_shown)
        return;
    m_shown = false;
    // The window may have been destroyed since show, so the kept pointer is checked before it is
    // used.
    if (!m_window || !CWebView::isLive(m_window))
        return;
    auto* record = new PopupMenuRecord;
    record->rect = m_rect;
    record->popupId = m_id;
    m_window->postMenuRequest(new CWebView::MenuRequest { wcmd::PopupMenu, record });
    emit didHide();
}

void PopupMenuVq::choose(int index)
{
    if (index < 0 || index >= listSize())
        return;
    // Cleared before the signals, so a hide they lead to posts nothing to the shell.
    m_shown = false;
    emit selectItem(index, false, false);
    emit didHide();
}

bool PopupMenuVq::setFocusedIndex(int index)
{
    if (index < 0 || index >= listSize() || index == m_focused || !m_rows[size_t(index)].enabled)
        return false;
    m_focused = index;
    if (!scrollToRevealFocused())
        postRepaint();
    return true;
}

bool PopupMenuVq::scrollToRevealFocused()
{
    // The scroll bar is the shell's; only the offset is kept here.
    if (!m_scrollbar || m_itemHeight <= 0)
        return false;
    // Rows that fit once the 6 extra pixels are taken off. With 8 visible and offset 0, focusing
    // row 10 moves the offset to 3, so rows 3 to 10 show.
    const int visible = (m_rect.height() - 6) / m_itemHeight;
    if (m_focused < m_scrollOffset) {
        m_scrollOffset = m_focused;
        return true;
    }
    if (m_focused >= m_scrollOffset + visible) {
        m_scrollOffset = m_focused - visible + 1;
        return true;
    }
    // Keeps the last screenful full instead of scrolling past the end.
    m_scrollOffset = std::min(m_scrollOffset, listSize() - visible);
    return false;
}

void PopupMenuVq::postRepaint()
{
    if (m_window && m_shown && CWebView::isLive(m_window))
        m_window->postMenuRequest(new CWebView::MenuRequest { wcmd::PopupMenuChange, nullptr });
}
