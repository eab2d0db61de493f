/*
 * Shows one entry of the navigation model as a tile and opens its site on a click. The element's
 * index attribute picks the entry, which is looked up in the model for each paint and click and
 * not kept here. The same index and the slot count setting decide the margins. Clicks first ask
 * the parent grid whether a drag has just ended.
 */
#include "features/mynavi/NaviSlotController.h"
#include "port/window/WindowEventSender.h"
#include "features/mynavi/MyNaviModel.h"
#include "features/mynavi/NaviGridController.h"

#include "engine/style/BuiltinImageStore.h"
#include "features/elements/ElementHost.h"
#include "foundation/settings/CSettingManager.h"
#include "port/window/CWebView.h"
#include "port/window/WindowCommands.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QWebFrame>

void NaviSlotController::bound()
{
    readIndex();
    // Slots take the focus.
    makeFocusable();
    setStyle(QStringLiteral("display"), QStringLiteral("inline-block"));
    // The page's own focus outline is turned off because paint() draws a selection picture
    // instead.
    setStyle(QStringLiteral("outline"), QStringLiteral("none"));
}

void NaviSlotController::readIndex()
{
    // Without the attribute the index is -1, for which item() returns null without touching the
    // model.
    m_index = element().hasAttribute(QStringLiteral("index")) ? intAttribute(QStringLiteral("index")) : -1;
}

void NaviSlotController::attributeChanged(const QString& name)
{
    if (name != QLatin1String("index"))
        return;
    readIndex();
    // In portrait the margins depend on the index, so a new index needs a new layout as well as a
    // repaint.
    layout(host().layoutContext());
    repaint();
}

const MyNaviItem* NaviSlotController::item() const
{
    return m_index < 0 ? nullptr : MyNaviModel::instance().itemAt(m_index);
}

NaviGridController* NaviSlotController::grid() const
{
    return host().controllerAs<NaviGridController>(element().parent());
}

QString NaviSlotController::linkAddress(const QString& url)
{
    for (const char* scheme : { "http://", "ext:", "https://" }) {
        if (url.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return url;
    }
    return QStringLiteral("http://") + url;
}

bool NaviSlotController::handleEvent(const ElementEvent& event)
{
    // paint() reads the focus from the page, so the selection picture appears or goes only with a
    // repaint.
    if (event.type == QLatin1String("focus") || event.type == QLatin1String("blur")) {
        repaint();
        return false;
    }
    if (event.type != QLatin1String("click"))
        return false;
    // The release that ends a drag is no tap.
    if (NaviGridController* container = grid(); container && container->takeDragEnd())
        return true;
    // Set for empty slots too, and only after the drag test, so the end of a drag leaves the last
    // clicked slot as it was.
    MyNaviModel::instance().lastClickedSlot = m_index;
    QWebFrame* frame = element().webFrame();
    if (!frame)
        return true;
    if (const MyNaviItem* entry = item()) {
        host().followLink(frame, linkAddress(entry->url));
        return true;
    }
    if (CWebView* window = CWebView::windowForPage(frame->page()))
        window->events().myNaviResult(2);
    return true;
}

NaviSlotController::Margins NaviSlotController::margins(int width, int n, bool landscape, double zoom, const QString& indexText)
{
    const int w = int(115 * zoom);
    if (landscape) {
        // The free width is shared between the left and right sides of the slots in a row. At
        // width 960 and zoom 1 a slot is 115 wide: five slots get (960 - 575) / 10 = 38 a side,
        // while ten, in rows of five, first set 320 aside and get 65 / 10 = 6.
        const int side = n == 10 ? (width - 320 - 5 * w) / 10 : (width - n * w) / (2 * n);
        return { 17, side, 17, side };
    }
    bool numeric = false;
    const int index = indexText.toInt(&numeric);
    // Indexes 0 to 4 of ten slots get 0 in place of the third margin of 17, index 5 and up keep
    // it. Text that is no number counts as 0, but a missing index does not count as first row.
    const bool firstRow = n == 10 && !indexText.isEmpty() && (numeric ? index : 0) <= 4;
    return { 17, 11, firstRow ? 0 : 17, 11 };
}

void NaviSlotController::layout(const ElementLayoutContext& context)
{
    const int n = NaviGridController::slotCountSetting();
    const Margins m = margins(context.viewportWidth, n, context.landscape, context.zoom, element().attribute(QStringLiteral("index")));
    // The width must stay the same product as in margins(), or the landscape shares no longer add
    // up. Fractions are cut: zoom 1.5 gives 172 by 175.
    setStyle(QStringLiteral("width"), QStringLiteral("%1px").arg(int(115 * context.zoom)));
    setStyle(QStringLiteral("height"), QStringLiteral("%1px").arg(int(117 * context.zoom)));
    setStyle(QStringLiteral("margin"), QStringLiteral("%1px %2px %3px %4px").arg(m.top).arg(m.right).arg(m.bottom).arg(m.left));
    setStyle(QStringLiteral("vertical-align"), QStringLiteral("top"));
}

// Paints from back to front, so the order of the draws matters: tile, icon, fixed mark, title
// band, caption, selection. A picture the store does not have is skipped and the rest still drawn.
void NaviSlotController::paint(QPainter& painter, const QSize& box)
{
    const BuiltinImageStore& pictures = BuiltinImageStore::instance();
    auto draw = [&](int slot, const QRectF& into) {
        const QImage picture = pictures.image(slot);
        if (!picture.isNull())
            painter.drawImage(into, picture);
    };
    const int bw = box.width(), bh = box.height();
    const QRect inner(6, 6, bw - 10, bh - 12);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    draw(BuiltinImageStore::NavigationItemDefault, inner);
    draw(BuiltinImageStore::NavigationItemBackground, QRect(0, 0, bw, bh));
    const MyNaviItem* entry = item();
    // An empty slot ends here, without title band, caption or selection picture.
    if (!entry)
        return;
    const QColor caption = host().nightSkin() ? QColor::fromRgba(0xff848b98) : QColor::fromRgba(0xffffffff);
    if (entry->type == MyNaviItem::Fixed || entry->type == MyNaviItem::Ranked) {
        const QRect iconBox(inner.x(), inner.y(), inner.width() - 2, inner.height());
        if (entry->iconState == 1 && !entry->icon.isNull())
            painter.drawImage(iconBox, entry->icon);
        else
            draw(BuiltinImageStore::NavigationItemIconDefault, iconBox);
    }
    // The mark ends at the icon's right edge: in a box 115 wide it starts at 6 + 105 - 27 = 84 and
    // ends at 109, as the icon does.
    if (entry->type == MyNaviItem::Fixed)
        draw(BuiltinImageStore::FixedQuickAccessMark, QRect(inner.x() + inner.width() - 2 - 25, inner.y(), 25, 26));
    draw(BuiltinImageStore::NavigationTitleBackground, QRect(0, bh - 27, bw, 27));
    QString text = entry->title;
    if (text.isEmpty()) {
        text = entry->url;
        if (text.startsWith(QLatin1String("http://")))
            text.remove(0, 7);
    }
    if (!text.isEmpty()) {
        const double zoom = host().layoutContext().zoom;
        QFont font;
        font.setPixelSize(int(20 * zoom));
        const QFontMetrics metrics(font);
        const int tb = int(27 * zoom);
        const QRect t(inner.x(), inner.y() + inner.height() - tb, inner.width(), tb);
        // Cut before the character under the inner width (partly covered ones stay).
        int cut = 0;
        // The character that crosses the edge is still counted. With an inner width of 105 and
        // characters 10 wide, eleven are kept, 110 in all, and the clip below trims the last.
        for (int advance = 0; cut < text.size() && advance < inner.width(); ++cut)
            advance += metrics.horizontalAdvance(text.at(cut));
        const QString shown = text.left(cut);
        const int length = metrics.horizontalAdvance(shown);
        painter.save();
        painter.setClipRect(t);
        painter.setFont(font);
        painter.setPen(caption);
        // Shorter text is centred: 45 in a width of 105 starts 30 in. Text that fills the width
        // starts at the left edge, so only its end is clipped.
        const int x = length < t.width() ? t.x() + (t.width() - length) / 2 : t.x();
        // This is the baseline that centres the line in the band, moved down by 3. With ascent 18,
        // descent 5 and a band of 27 it is 27 + 3 - 5 - 2 = 23 below the band's top.
        const int y = t.y() + tb + 3 - metrics.descent() + (metrics.ascent() + metrics.descent() - tb) / 2;
        painter.drawText(x, y, shown);
        // Takes the caption's clip away again, so that the selection picture can cover the whole
        // box.
        painter.restore();
    }
    const bool focused = element().evaluateJavaScript(QStringLiteral("document.activeElement === this")).toBool();
    if (focused)
        draw(BuiltinImageStore::NavigationItemSelection, QRect(0, 0, bw, bh));
}
