/*
 * Turns engine commands sent by the shell into calls on the window they address. A constant table
 * pairs each command id with a handler and the rule for its payload, and one function registers
 * the rows with the port's table at start-up. When a command arrives, its handler reads the
 * payload in the form the row implies (a typed record, a text cell or a plain number), then calls
 * the window's page features, its loading side, the navigation model or the home tab list. Records
 * sent synchronously are filled in place, so results reach the sender through its own memory.
 */
#include "port/pagefeatures/WindowPageFeatures.h"
#include "port/pagefeatures/FeatureEngineCommands.h"

#include "foundation/thread/EngineCommand.h"
#include "foundation/thread/EngineCommandIds.h"
#include "foundation/thread/EngineCommandTable.h"
#include "port/pagefeatures/FeatureCommands.h"
#include "port/pagefeatures/INavigationPageModel.h"
#include "port/pagefeatures/IHomeTabList.h"
#include "port/window/CWebView.h"
#include "port/window/WindowLoading.h"
#include "port/window/PortEngineCommands.h"
#include "port/window/WindowCommands.h"

namespace {

// The cast is unchecked: T must be the type the sender stored for this command id, and the payload
// must not be null. Handlers that accept a missing payload test for it before they come here.
template<typename T>
T& payloadOf(EngineCommand& c)
{
    return *static_cast<T*>(c.payload);
}

// A command without a payload reads as a null string, so the text handlers need no check of their
// own. The cell is only read here; the rows that use it name deletePayload<StringCell> for its
// release, so a handler must not delete it.
QString textOf(EngineCommand& c)
{
    return c.payload ? payloadOf<StringCell>(c).text : QString();
}

// These handlers need c.window to be set. They answer 1 whatever the feature did, so a window
// without a page still counts the command as handled.
int runSelectedText(EngineCommand& c) { c.window->pageFeatures().postSelectedText(); return 1; }
int runTrimmedSelection(EngineCommand& c) { c.window->pageFeatures().postTrimmedSelection(); return 1; }
int runSearchSelection(EngineCommand& c) { c.window->pageFeatures().searchSelection(); return 1; }
int runOpenSelectionAsUrl(EngineCommand& c) { c.window->loading().openSelectionAsUrl(); return 1; }
int runCopySelection(EngineCommand& c) { c.window->pageFeatures().copySelectedText(); return 1; }
int runCopyAddress(EngineCommand& c) { c.window->pageFeatures().copyFocusedAddress(); return 1; }
int runCopyLinkText(EngineCommand& c) { c.window->pageFeatures().copyFocusedLinkText(); return 1; }
int runCopyCurrentUrl(EngineCommand& c) { c.window->pageFeatures().copyCurrentUrl(); return 1; }
// The record goes on by reference because findInPage writes matchCount into it; with a copy the
// shell would read back its old value. The count that findInPage returns is dropped here.
int runFind(EngineCommand& c) { c.window->pageFeatures().findInPage(payloadOf<FindRequest>(c)); return 1; }
int runClearFind(EngineCommand& c) { c.window->pageFeatures().clearFindHighlight(); return 1; }
int runAd(EngineCommand& c) { c.window->pageFeatures().handleAdDiv(textOf(c)); return 1; }
int runLinkClick(EngineCommand& c) { c.window->pageFeatures().handleLinkClick(textOf(c)); return 1; }
int runStepForward(EngineCommand& c) { c.window->pageFeatures().stepImage(true); return 1; }
int runStepBackward(EngineCommand& c) { c.window->pageFeatures().stepImage(false); return 1; }
// Passed by reference as well: the outcome goes out through the record's result pointer, which
// points to memory of the sender.
int runMyNavi(EngineCommand& c) { c.window->pageFeatures().handleMyNaviCommand(payloadOf<NaviRequest>(c)); return 1; }
// Works without a window, so nothing here may touch c.window.
int runNaviSnapshot(EngineCommand& c)
{
    NaviSnapshot& snapshot = payloadOf<NaviSnapshot>(c);
    INavigationPageModel* model = INavigationPageModel::model();
    // The record stays as the sender made it; a fresh one has type -1 in its slots, which reads as
    // nothing shown.
    if (!model)
        return 1;
    // The bound must match the size of NaviSnapshot::entries. The item is new on each pass, so
    // nothing carries over from the slot before, and an empty slot leaves its entry untouched.
    for (int slot = 0; slot < 10; ++slot) {
        INavigationPageModel::SlotItem item;
        if (model->slotItem(slot, item))
            snapshot.entries[slot] = { item.url, item.title, item.type };
    }
    snapshot.lastClickedSlot = model->currentSlot();
    return 1;
}
// The number travels in the payload field itself and is read with valueOfPayload; there is no
// record to free, hence the null delete function in the row.
int runFormAutoFillOption(EngineCommand& c) { c.window->pageFeatures().setFormAutoFillOption(int(valueOfPayload(c.payload))); return 1; }
int runClearFormAutoFill(EngineCommand& c) { c.window->pageFeatures().clearFormAutoFill(); return 1; }
int runSmartReader(EngineCommand& c) { c.window->setSmartReaderEnabled(valueOfPayload(c.payload) != 0); return 1; }
// The window is not used. Removing an entry moves the later pages down by one, so the index must
// be the page's position at the moment this runs.
int runRemoveHomeTab(EngineCommand& c)
{
    if (IHomeTabList* list = IHomeTabList::list())
        list->removeHomeTabOfPage(int(valueOfPayload(c.payload)));
    return 1;
}
// A command without a payload is dropped but still answers 1. The record is only read; its row
// names the function that deletes it.
int runElementAnswer(EngineCommand& c)
{
    if (c.payload)
        c.window->pageFeatures().answerElementRequest(payloadOf<ElementAnswer>(c).type, payloadOf<ElementAnswer>(c).value);
    return 1;
}

struct Row {
    uint32_t type;
    EngineCommandEntry entry;
};

// 62 and 105 are sent synchronously: the shell keeps and reads the record.
const Row kRows[] = {
    { ecmd::PostSelectedText, { "postSelectedText", true, false, PayloadRule::Value, runSelectedText, nullptr } },
    { ecmd::PostTrimmedSelection, { "postTrimmedSelection", true, false, PayloadRule::Value, runTrimmedSelection, nullptr } },
    { ecmd::OpenSelectionAsUrl, { "openSelectionAsUrl", true, false, PayloadRule::Value, runOpenSelectionAsUrl, nullptr } },
    { ecmd::SearchSelection, { "searchSelection", true, false, PayloadRule::Value, runSearchSelection, nullptr } },
    { ecmd::CopySelectedText, { "copySelectedText", true, false, PayloadRule::Value, runCopySelection, nullptr } },
    { ecmd::CopyFocusedAddress, { "copyFocusedAddress", true, false, PayloadRule::Value, runCopyAddress, nullptr } },
    { ecmd::CopyFocusedLinkText, { "copyFocusedLinkText", true, false, PayloadRule::Value, runCopyLinkText, nullptr } },
    { ecmd::CopyCurrentUrl, { "copyCurrentUrl", true, false, PayloadRule::Value, runCopyCurrentUrl, nullptr } },
    { ecmd::FindInPage, { "findInPage", true, true, PayloadRule::Sender, runFind, nullptr } },
    { ecmd::ClearFindHighlight, { "clearFindHighlight", true, false, PayloadRule::Value, runClearFind, nullptr } },
    { ecmd::HandleAdDiv, { "handleAdDiv", true, true, PayloadRule::Freed, runAd, deletePayload<StringCell> } },
    { ecmd::HandleLinkClick, { "handleLinkClick", true, true, PayloadRule::Freed, runLinkClick, deletePayload<StringCell> } },
    { ecmd::StepImageForward, { "stepImageForward", true, false, PayloadRule::Value, runStepForward, nullptr } },
    { ecmd::StepImageBackward, { "stepImageBackward", true, false, PayloadRule::Value, runStepBackward, nullptr } },
    { ecmd::MyNaviCommand, { "handleMyNaviCommand", true, true, PayloadRule::Sender, runMyNavi, nullptr } },
    { ecmd::MyNaviSnapshot, { "myNaviSnapshot", false, true, PayloadRule::Sender, runNaviSnapshot, nullptr } },
    { ecmd::SetFormAutoFillOption, { "setFormAutoFillOption", true, false, PayloadRule::Value, runFormAutoFillOption, nullptr } },
    { ecmd::AnswerElementRequest, { "answerElementRequest", true, true, PayloadRule::Freed, runElementAnswer, deletePayload<ElementAnswer> } },
    { ecmd::ClearFormAutoFill, { "clearFormAutoFill", true, false, PayloadRule::Value, runClearFormAutoFill, nullptr } },
    { ecmd::SetSmartReaderEnabled, { "setSmartReaderEnabled", true, false, PayloadRule::Value, runSmartReader, nullptr } },
    { ecmd::RemoveHomeTabOfPage, { "removeHomeTabOfPage", true, false, PayloadRule::Value, runRemoveHomeTab, nullptr } },
};

} // namespace

// The table receives the address of each entry, so the loop has to bind by reference: a copied row
// would leave it with pointers to a dead local. The rows are constants at namespace scope and stay
// valid until the program ends.
void registerFeatureEngineCommands()
{
    for (const Row& row : kRows)
        registerPortCommand(row.type, &row.entry);
}
