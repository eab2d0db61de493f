/*
 * Gives a page two new bar buttons on each call, with titles chosen by the editing flag; callers
 * call again whenever that state changes.
 */
#include "downloads/ui/ListEditButtons.h"

#include "foundation/languages/LanguageImpl.h"
#include "platform/ui/controls/NavigationController.h"
#include "platform/ui/controls/NavigationItem.h"

void setListEditButtons(ui::ViewController& controller, bool editing, const std::function<void()>& toggle,
                        const std::function<void()>& other)
{
    const auto text = [](const char* key) { return LanguageImpl::localizedString(QString::fromLatin1(key)); };
    ui::NavigationItem& item = ui::navigationItemOf(controller);
    // The callbacks are captured by copy because the arguments may be gone by the time of a tap.
    // What they point to must still live then.
    item.setRightBarButtonItem(platform::makeRef<ui::BarButtonItem>(text(editing ? "Complete" : "Edit"),
        ui::BarButtonItemStyle::Bordered, [toggle](ui::BarButtonItem&) { toggle(); }));
    item.setLeftBarButtonItem(platform::makeRef<ui::BarButtonItem>(text(editing ? "Clean" : "Close"),
        ui::BarButtonItemStyle::Bordered, [other](ui::BarButtonItem&) { other(); }));
}
