#pragma once
#include <QString>
#include <functional>

#include "platform/ui/Button.h"

namespace ui {

// A titled button of an alert or action sheet; the tap runs onTap.
inline RefPtr<Button> makeDialogButton(const QString& title, std::function<void()> onTap, bool destructive = false)
{
    auto button = makeRef<Button>(ButtonType::RoundedRect);
    button->setTitle(title, ControlStateNormal);
    if (destructive)
        button->setTitleColor(rgba(200, 20, 20), ControlStateNormal);
    button->addAction(ControlEventTouchUpInside, [onTap = std::move(onTap)](Control&, Event*) { onTap(); });
    return button;
}

} // namespace ui
