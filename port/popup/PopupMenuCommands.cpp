/*
 * Takes the shell's choice to the popup it was made in, and installs the popup maker along with
 * the command.
 */
#include "port/popup/PopupMenuCommands.h"

#include "foundation/thread/EngineCommand.h"
#include "foundation/thread/EngineCommandIds.h"
#include "foundation/thread/EngineCommandTable.h"
#include "port/popup/PopupMenuVq.h"
#include "port/window/PortEngineCommands.h"

namespace {

// 41: the shell's choice for a popup it names by id.
int runChoose(EngineCommand& c)
{
    if (!c.payload)
        return 1;
    const auto& choice = *c.payloadAs<PopupChoice>();
    // The popup may be gone by the time the choice arrives, so it is found by id and an unknown id
    // is ignored.
    if (PopupMenuVq* popup = PopupMenuVq::forId(choice.popupId))
        popup->choose(choice.index);
    return 1;
}

const EngineCommandEntry kChoose { "choosePopupItem", false, true, runChoose };

} // namespace

void registerPopupMenuCommands()
{
    registerPortCommand(ecmd::ChoosePopupRow, &kChoose);
    PopupMenuVq::install();
}
