/*
 * Passes size changes of the root view on to the bus during layout.
 */
#include "browser/startup/VqRootView.h"

#include "foundation/bus/GlobalController.h"

void VqRootView::layoutSubviews()
{
    ui::View::layoutSubviews();
    if (bounds().size() == m_laidOutSize)
        return;
    // Stored before sending, so a further layout at this size during the handling sends nothing.
    m_laidOutSize = bounds().size();
    if (GlobalController* bus = GlobalController::instance())
        bus->sendMessage(CommandMessage::make(QStringLiteral("Rezud.sizeChanged")), QStringLiteral("Rezud"));
}
