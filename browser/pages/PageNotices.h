#pragma once
#include "browser/pages/WebProperty.h"
#include "foundation/bus/CommandMessage.h"
#include "platform/ui/Animated.h"

// The page notices the bus carries on every load, with typed arguments (each
// load sends them many times; the rest of the bus keeps named ones).

// "Toolbar.updateStatus", broadcast: the page's title, address, icon, load
// state or history moved.
struct PageStatusNotice {
    static QString command() { return QStringLiteral("Toolbar.updateStatus"); }
    WebPropertyPtr property;
};

// "Addressbar.updateProgress", to "Addressbar": the active page's load
// progress (0 to 1).
struct LoadProgressNotice {
    static QString command() { return QStringLiteral("Addressbar.updateProgress"); }
    float progress = 0;
    ui::Animated animation = ui::Animated::No;
};

template<typename Notice>
MessagePtr noticeMessage(Notice notice)
{
    return CommandMessage::make(Notice::command(), std::move(notice));
}
