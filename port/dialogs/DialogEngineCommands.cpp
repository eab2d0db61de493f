#include "port/dialogs/WindowDialogs.h"
#include "port/dialogs/DialogEngineCommands.h"

#include "foundation/thread/EngineCommand.h"
#include "foundation/thread/EngineCommandIds.h"
#include "foundation/thread/EngineCommandTable.h"
#include "port/window/CWebView.h"
#include "port/window/PortEngineCommands.h"
#include "port/window/WindowCommands.h"

namespace {

template<typename T>
T& payloadOf(EngineCommand& c)
{
    return *c.payloadAs<T>();
}

// 80: the file the user picked (a null text: none).
int runFileChosen(EngineCommand& c)
{
    c.window->dialogs().fileChosen(c.payload ? payloadOf<StringCell>(c).text : QString());
    return 1;
}

struct Row {
    uint32_t type;
    EngineCommandEntry entry;
};

const Row kRows[] = {
    // A null payload is "no file": it must reach the waiting chooser too.
    { ecmd::FileChosen, { "fileChosen", true, false, runFileChosen } },
};

} // namespace

void registerDialogEngineCommands()
{
    for (const Row& row : kRows)
        registerPortCommand(row.type, &row.entry);
}
