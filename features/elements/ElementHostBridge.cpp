/*
 * Passes calls from a frame's document on to the element host of that frame's page. The slots look
 * the host up afresh through host() and do nothing, or return false, when there is none.
 */
#include "features/elements/ElementHostBridge.h"
#include "features/elements/ElementHost.h"

#include <QWebFrame>

ElementHostBridge::ElementHostBridge(QWebFrame* frame)
    : QObject(frame)
    , m_frame(frame)
{
}

ElementHost* ElementHostBridge::host() const
{
    // m_frame reads null once the frame is destroyed, and locality is tested on each call because
    // a frame can navigate.
    if (!m_frame || !ElementHost::isLocalFrame(m_frame))
        return nullptr;
    return ElementHost::of(m_frame->page());
}

bool ElementHostBridge::event(int key, const QString& type, int x, int y, bool trusted)
{
    ElementHost* found = host();
    return found && found->relayEvent(m_frame, key, type, x, y, trusted);
}

void ElementHostBridge::attributeChanged(int key, const QString& name)
{
    if (ElementHost* found = host())
        found->relayAttribute(m_frame, key, name);
}

void ElementHostBridge::elementsAdded()
{
    if (ElementHost* found = host())
        found->bindWithin(m_frame->documentElement());
}

void ElementHostBridge::elementsRemoved(const QVariantList& keys)
{
    if (ElementHost* found = host())
        found->relayRemoved(m_frame, keys);
}
