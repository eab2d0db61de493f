#include "browser/startup/VqRootView.h"

#include "foundation/bus/GlobalController.h"

void VqRootView::layoutSubviews()
{
    ui::View::layoutSubviews();
    if (GlobalController* bus = GlobalController::instance())
        bus->sendMessage(CommandMessage::make(QStringLiteral("Rezud.sizeChanged")), QStringLiteral("Rezud"));
}
