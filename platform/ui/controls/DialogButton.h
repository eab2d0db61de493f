#pragma once
#include <QString>
#include <functional>
#include <vector>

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

// The numbered buttons of an alert or action sheet, in the order added.
class DialogButtonList {
public:
    // Adds a button to `parent`; its tap calls onClick with its index.
    int add(View& parent, const QString& title, std::function<void(int)> onClick)
    {
        const int index = count();
        auto button = makeDialogButton(title, [onClick = std::move(onClick), index] { onClick(index); });
        parent.addSubview(button);
        m_buttons.push_back(button);
        return index;
    }
    int count() const { return int(m_buttons.size()); }
    Button* at(int index) const { return index >= 0 && index < count() ? m_buttons[size_t(index)].get() : nullptr; }
    QString titleAt(int index) const
    {
        Button* button = at(index);
        return button ? button->titleForState(ControlStateNormal) : QString();
    }

private:
    std::vector<RefPtr<Button>> m_buttons;
};

} // namespace ui
