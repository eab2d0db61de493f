/*
 * Draws one advertisement into a page element and opens its address on a click. Both paths first
 * go through joinList(), which looks the list up by key each time because the manager may have
 * replaced it. Painting also measures the content and writes it as the element's width; when that
 * width changes, one more repaint is queued for the resized box.
 */
#include "features/ads/AdSlotController.h"

#include "features/ads/AdManager.h"
#include "engine/page/WebPageVq.h"
#include "features/elements/ElementHost.h"
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QTimer>
#include <QWebFrame>

AdSlotController::AdSlotController(ElementHost& host, const QWebElement& element, const QString& key)
    : ElementController(host, element)
    , m_key(key)
{
}

// The stored m_list is only compared here, not followed, since that list may already be deleted.
// The calls go through the pointer just looked up.
AdSlotController::~AdSlotController()
{
    // The list may have been replaced since: only a list still held leaves.
    if (AdList* list = AdManager::instance().adItem(m_key); list && list == m_list && list->hasSlot(this)) {
        list->removeSlot(this);
        list->stopRotation();
    }
}

bool AdSlotController::handleEvent(const ElementEvent& event)
{
    QWebFrame* frame = element().webFrame();
    if (event.type != QLatin1String("click") || !frame)
        return false;
    // A slot clicked before its first picture joins its list as it would
    // have to draw.
    AdList* list = joinList();
    const AdEntry* entry = list ? list->dataFor(this) : nullptr;
    if (!entry)
        return false;
    AdManager& ads = AdManager::instance();
    // The load it starts records no visit of the start page.
    ads.adClicked = true;
    // The entry's address is resolved against the frame's own, so a relative one works too.
    host().followLink(frame, frame->url().resolved(QUrl(entry->url)).toString());
    return true;
}

void AdSlotController::resetWidth()
{
    QWebFrame* frame = element().webFrame();
    if (!frame)
        return;
    setStyle(QStringLiteral("width"), QStringLiteral("%1px").arg(frame->geometry().width()));
}

AdList* AdSlotController::joinList()
{
    AdList* list = AdManager::instance().adItem(m_key);
    // Comparing pointers alone is not enough, as a new list may lie at the address of the deleted
    // one; hasSlot() catches that case. A null list is stored as well, so the slot forgets one
    // that was removed.
    if (list != m_list || (list && !list->hasSlot(this))) {
        m_list = list;
        if (list) {
            list->addSlot(this);
            list->startRotation();
        }
    }
    return list;
}

void AdSlotController::paint(QPainter& painter, const QSize& box)
{
    AdList* list = joinList();
    if (!list)
        return;
    const AdEntry* entry = list->dataFor(this);
    if (!entry) {
        // m_width starts at -1, so a first paint without an entry writes 0px too; further empty
        // paints leave the style alone.
        if (m_width != 0) {
            m_width = 0;
            setStyle(QStringLiteral("width"), QStringLiteral("0px"));
        }
        return;
    }
    const int h = box.height();
    int x = 0;
    int lead = 0;
    if (!entry->logo.isNull()) {
        painter.drawImage(QRect(0, 0, h, h), entry->logo);
        // In a box 20 pixels high the logo takes 20 by 20, the text starts at 26 and 27 counts
        // towards the width, so a name 80 pixels wide gives 107px.
        x = h + 6;
        lead = h + 7;
    }
    QFont font;
    font.setPixelSize(20);
    painter.setFont(font);
    const int textWidth = QFontMetrics(font).horizontalAdvance(entry->name);
    painter.drawText(x, h - 1, entry->name);
    // Without this test each paint would queue another repaint and the slot would never come to
    // rest.
    if (lead + textWidth != m_width) {
        m_width = lead + textWidth;
        setStyle(QStringLiteral("width"), QStringLiteral("%1px").arg(m_width));
        // This picture was drawn for the old box: once more for the new one.
        ElementHost* slotHost = &host();
        const int slotKey = ElementController::key();
        // The lambda carries the key instead of this, because the controller may be gone when the
        // timer fires. With the page as context object, the call is dropped if the page is
        // destroyed first.
        QTimer::singleShot(0, &slotHost->page(), [slotHost, slotKey] {
            if (ElementController* slot = slotHost->controllerForKey(slotKey))
                slot->repaint();
        });
    }
}
