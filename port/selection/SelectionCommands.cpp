/*
 * Brings the shell's menu size in as command 104: the table entry runs runMenuSize, which passes
 * width and height to SelectionUtils, and names deletePayload for freeing the record.
 */
#include "port/selection/SelectionCommands.h"

#include "foundation/thread/EngineCommand.h"
#include "foundation/thread/EngineCommandTable.h"
#include "port/selection/SelectionUtils.h"
#include "port/window/PortEngineCommands.h"

namespace {

int runMenuSize(EngineCommand& c)
{
    const auto* record = static_cast<const MenuSizeRecord*>(c.payload);
    SelectionUtils::setCopyMenuSize(record->width, record->height);
    return 1;
}

const EngineCommandEntry kMenuSize { "setCopyMenuSize", false, true, PayloadRule::Freed, runMenuSize,
    deletePayload<MenuSizeRecord> };

} // namespace

void registerSelectionEngineCommands()
{
    registerPortCommand(104, &kMenuSize);
}
