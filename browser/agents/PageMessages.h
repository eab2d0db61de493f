/*
 * Wraps the global command bus for the page agents. Notices go out through send, which calls
 * sendMessage, while the request for a new page goes through post, which calls postMessage. Both
 * drop the message when no bus exists.
 */
#pragma once
#include "browser/pages/PageNotices.h"
#include "browser/pages/WebProperty.h"
#include "foundation/bus/GlobalController.h"

// The bus messages both page agents send.
namespace pagemessages {

inline void send(const MessagePtr& message, const QString& target = QString())
{
    GlobalController* bus = GlobalController::instance();
    if (!bus)
        return;
    // An empty target means the overload without a target, not a target with an empty name.
    if (target.isEmpty())
        bus->sendMessage(message);
    else
        bus->sendMessage(message, target);
}

inline void post(const MessagePtr& message, const QString& target)
{
    if (GlobalController* bus = GlobalController::instance())
        bus->postMessage(message, target);
}

inline void updateStatus(WebProperty* property)
{
    send(noticeMessage(PageStatusNotice { WebPropertyPtr(property) }));
}

inline void updateProgress(float progress, bool animation)
{
    // Addressed to the address bar by name, unlike the status notice, which names no target.
    send(noticeMessage(LoadProgressNotice { progress, animation ? ui::Animated::Yes : ui::Animated::No }), QStringLiteral("Addressbar"));
}

inline void addNewPage(const QString& url, int atIndex, bool inBackground)
{
    auto message = CommandMessage::make(QStringLiteral("PageManager.addNewPage"));
    message->set(QStringLiteral("url"), url);
    message->set(QStringLiteral("atIndex"), atIndex);
    message->set(QStringLiteral("inBackground"), inBackground);
    post(message, QStringLiteral("PageManager"));
}

} // namespace pagemessages
