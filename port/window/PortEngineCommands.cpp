/*
 * Binds the engine's command types to operations on a window and registers them with the
 * dispatcher. Each run function unpacks the payload, calls one operation and answers 1.
 * registerPortCommand gives the dispatcher a copy of the entry whose run is runThroughPort; that
 * function looks up the real run function by type and either calls it or defers the command while
 * the window is inside a callback. The lookup table is shared: registrations change it under a
 * mutex, while running commands read only its atomics.
 */
#include "port/window/PortEngineCommands.h"

#include "foundation/thread/EngineCommandQueue.h"
#include "net/ext/ExtTransactionQueue.h"
#include "port/window/ExtRequestHostVq.h"
#include "foundation/device/MemoryPressure.h"
#include "foundation/thread/EngineCommand.h"
#include "foundation/thread/EngineCommandIds.h"
#include "port/window/CWebView.h"
#include "port/window/WindowLoading.h"
#include "port/window/EngineCacheControlVq.h"
#include "port/window/SkinImageCommands.h"
#include "port/save/PageSaveCommands.h"
#include "port/window/WindowCommandTable.h"
#include "port/window/WindowCommands.h"
#include "port/view/ViewCommands.h"
#include "port/dialogs/DialogEngineCommands.h"
#include "port/popup/PopupMenuCommands.h"

#include "port/contextmenu/ContextMenuCommands.h"
#include "port/fieldinput/FieldInputCommands.h"
#include "port/pagefeatures/FeatureEngineCommands.h"

#include <array>
#include <atomic>
#include <mutex>

namespace {

// For payloads that are a plain number in the pointer word: 0 is false, any other value is true.
bool flag(const EngineCommand& c)
{
    return valueOfPayload(c.payload) != 0;
}

int runDestroy(EngineCommand& c)
{
    // The window must not be used after this call, so nothing here touches c.window again.
    CWebView::destroyWindow(c.window);
    return 1;
}

int runSetLayoutStyle(EngineCommand& c)
{
    c.window->setLayoutStyle(int(valueOfPayload(c.payload)));
    return 1;
}

int runInitPage(EngineCommand& c)
{
    c.window->initPage();
    return 1;
}

int runApplySettings(EngineCommand& c)
{
    c.window->applySettings(false, uint32_t(valueOfPayload(c.payload)));
    return 1;
}

int runApplyActiveColours(EngineCommand& c)
{
    c.window->applyActiveColours(flag(c));
    return 1;
}

int runSetVisible(EngineCommand& c)
{
    c.window->setVisible(flag(c));
    return 1;
}

int runApplyThemeColours(EngineCommand& c)
{
    c.window->applyThemeColours();
    return 1;
}

int runSetActive(EngineCommand& c)
{
    c.window->setActive(flag(c));
    return 1;
}

int runUnloadIfMemoryLow(EngineCommand& c)
{
    c.window->unloadIfMemoryLow(flag(c));
    return 1;
}

int runReleaseMemory(EngineCommand&)
{
    // Works on process-wide state and does not use c.window, which is why its row, like that of
    // runPurgeMemory, has the first flag false.
    pruneMemoryCache();
    CWebView::unloadHiddenWindows();
    return 1;
}

int runPurgeMemory(EngineCommand&)
{
    releasePageCacheAndPrune();
    CWebView::unloadHiddenWindows();
    return 1;
}

// Loading (the window's operations are in CWebViewLoading.cpp).
int runGoBack(EngineCommand& c)
{
    c.window->loading().goBack();
    return 1;
}

int runGoForward(EngineCommand& c)
{
    c.window->loading().goForward();
    return 1;
}

int runReload(EngineCommand& c)
{
    // A reload that arrives before the page has been created is dropped.
    if (c.window->isPageCreated())
        c.window->reload();
    return 1;
}

int runLoadUrl(EngineCommand& c)
{
    // The string is only borrowed here: its row has PayloadRule::Freed with
    // deletePayload<QString>, so deleting it in this function would free it twice. The other Freed
    // rows work the same way.
    c.window->loading().loadURL(*static_cast<QString*>(c.payload));
    return 1;
}

int runPageInfo(EngineCommand& c)
{
    WindowLoading::PageInfoRecord info;
    // On failure the sender's record keeps whatever cells it had.
    if (!c.window->loading().pageInfo(info))
        return 1;
    auto& record = *static_cast<PagePropertiesRecord*>(c.payload);
    // The order is the contract with the sender: cell 0 is the address, then size, link, image and
    // encoding. The pointers refer into info, which must outlive the loop.
    const QString* texts[5] = { &info.address, &info.size, &info.link, &info.image, &info.encoding };
    for (int i = 0; i < 5; ++i) {
        // Frees the cell from an earlier use of the same record, so each cell must be null or come
        // from new. The new cells belong to the record, which stays with the sender.
        delete record.cells[i];
        record.cells[i] = new StringCell { *texts[i] };
    }
    return 1;
}

int runStopLoading(EngineCommand& c)
{
    c.window->loading().stopLoading();
    return 1;
}

int runLoadData(EngineCommand& c)
{
    const auto& record = *static_cast<WindowLoading::DataLoadRecord*>(c.payload);
    // The type and encoding are fixed, so the sender must supply XHTML in UTF-8. The record's one
    // address fills both of the last two arguments.
    c.window->loading().loadData(record.data, QStringLiteral("application/xhtml+xml"), QStringLiteral("UTF-8"), record.address,
        record.address);
    return 1;
}

int runLoadLocalPage(EngineCommand& c)
{
    c.window->loading().loadLocalPage(*static_cast<QString*>(c.payload));
    return 1;
}

int runLoadWndPage(EngineCommand& c)
{
    c.window->loading().loadWndPage(*static_cast<QString*>(c.payload));
    return 1;
}

int runClearHistory(EngineCommand& c)
{
    c.window->loading().clearHistory();
    return 1;
}

int runSelectHomeTab(EngineCommand& c)
{
    // Differs from runSelectHomeTabKeep only in the last argument, false here and true there.
    c.window->loading().selectHomeTab(int(valueOfPayload(c.payload)), false);
    return 1;
}

int runSelectHomeTabKeep(EngineCommand& c)
{
    c.window->loading().selectHomeTab(int(valueOfPayload(c.payload)), true);
    return 1;
}

int runIsPrereadPage(EngineCommand& c)
{
    // The answer, 1 or 0, is written into the sender's own cell, so the cell must stay alive until
    // the command has run.
    static_cast<IntCell*>(c.payload)->value = c.window->loading().isPrereadPage() ? 1 : 0;
    return 1;
}

int runSubmitFormPost(EngineCommand& c)
{
    c.window->loading().submitFormPost(*static_cast<WindowLoading::FormPostRecord*>(c.payload));
    return 1;
}

// 104: a process-wide value like the other skin values.
int runSetMenuSize(EngineCommand& c)
{
    const auto& size = *static_cast<MenuSizeRecord*>(c.payload);
    CWebView::setFreeCopyMenuSize(QSize(size.width, size.height));
    return 1;
}

struct Row {
    uint32_t type;
    EngineCommandEntry entry;
};

// The port's one table. Payloads here are values carried in the pointer word.
const Row kRows[] = {
    { ecmd::GoBack, { "goBack", true, false, PayloadRule::Value, runGoBack, nullptr } },
    { ecmd::GoForward, { "goForward", true, false, PayloadRule::Value, runGoForward, nullptr } },
    { ecmd::Reload, { "reload", true, false, PayloadRule::Value, runReload, nullptr } },
    { ecmd::LoadUrl, { "loadURL", true, true, PayloadRule::Freed, runLoadUrl, deletePayload<QString> } },
    { ecmd::PageInfo, { "pageInfo", true, true, PayloadRule::Sender, runPageInfo, nullptr } },
    { ecmd::StopLoading, { "stopLoading", true, false, PayloadRule::Value, runStopLoading, nullptr } },
    { ecmd::LoadData, { "loadData", true, true, PayloadRule::Freed, runLoadData, deletePayload<WindowLoading::DataLoadRecord> } },
    { ecmd::LoadLocalPage, { "loadLocalPage", true, true, PayloadRule::Freed, runLoadLocalPage, deletePayload<QString> } },
    { ecmd::LoadWndPage, { "loadWndPage", true, true, PayloadRule::Freed, runLoadWndPage, deletePayload<QString> } },
    { ecmd::ClearHistory, { "clearHistory", true, false, PayloadRule::Value, runClearHistory, nullptr } },
    { ecmd::SelectHomeTab, { "selectHomeTab", true, false, PayloadRule::Value, runSelectHomeTab, nullptr } },
    { ecmd::SelectHomeTabKeep, { "selectHomeTabKeep", true, false, PayloadRule::Value, runSelectHomeTabKeep, nullptr } },
    { ecmd::IsPrereadPage, { "isPrereadPage", true, true, PayloadRule::Sender, runIsPrereadPage, nullptr } },
    { ecmd::SubmitFormPost, { "submitFormPost", true, true, PayloadRule::Freed, runSubmitFormPost, deletePayload<WindowLoading::FormPostRecord> } },
    { ecmd::SetMenuSize, { "setMenuSize", true, true, PayloadRule::Freed, runSetMenuSize, deletePayload<MenuSizeRecord> } },
    { ecmd::DestroyWindow, { "destroyWindow", true, false, PayloadRule::Value, runDestroy, nullptr } },
    { ecmd::SetLayoutStyle, { "setLayoutStyle", true, false, PayloadRule::Value, runSetLayoutStyle, nullptr } },
    { ecmd::InitPage, { "initPage", true, false, PayloadRule::Value, runInitPage, nullptr } },
    { ecmd::ApplySettings, { "applySettings", true, false, PayloadRule::Value, runApplySettings, nullptr } },
    { ecmd::ApplyActiveColours, { "applyActiveColours", true, false, PayloadRule::Value, runApplyActiveColours, nullptr } },
    { ecmd::SetVisible, { "setVisible", true, false, PayloadRule::Value, runSetVisible, nullptr } },
    { ecmd::ApplyThemeColours, { "applyThemeColours", true, false, PayloadRule::Value, runApplyThemeColours, nullptr } },
    { ecmd::SetActive, { "setActive", true, false, PayloadRule::Value, runSetActive, nullptr } },
    { ecmd::UnloadIfMemoryLow, { "unloadIfMemoryLow", true, false, PayloadRule::Value, runUnloadIfMemoryLow, nullptr } },
    { ecmd::ReleaseMemory, { "releaseMemory", false, false, PayloadRule::Value, runReleaseMemory, nullptr } },
    { ecmd::PurgeMemory, { "purgeMemory", false, false, PayloadRule::Value, runPurgeMemory, nullptr } },
};

// What each registered type really runs, and the entries the dispatcher sees.
struct Trampolines {
    std::mutex mutex; // registrations; runs read the atomics
    // Indexed by command type; null means that nothing is registered for it.
    std::array<std::atomic<int (*)(EngineCommand&)>, EngineCommand::typeCount> runs {};
    // The dispatcher is given pointers into this array, so its elements must never move; hence the
    // fixed size and an object that is never freed.
    std::array<EngineCommandEntry, EngineCommand::typeCount> entries {};
    // The entries as callers passed them, kept so that registerPortCommand can hand back the one
    // it replaced. Used only under the mutex.
    std::array<const EngineCommandEntry*, EngineCommand::typeCount> originals {};
};

Trampolines& trampolines()
{
    static Trampolines* t = new Trampolines; // read by the dispatcher to the end
    return *t;
}

int runThroughPort(EngineCommand& c)
{
    // Checked before the type is used as an index. Unknown and unregistered types do nothing and
    // answer 1, as the run functions do.
    if (c.type >= EngineCommand::typeCount)
        return 1;
    // Loaded once into a local, so a removal on another thread cannot make it null between the
    // test and the call.
    auto run = trampolines().runs[c.type].load();
    if (!run)
        return 1;
    // Three things exempt a command from waiting: having no window, being synchronous, or being of
    // a type not in the held list. During a script alert, for instance, a posted LoadUrl is
    // deferred, while a StopLoading runs at once.
    if (c.window && !c.sync && isHeldDuringWindowCallback(c.type) && c.window->isInCallback()) {
        c.window->deferCommand(c);
        return 1;
    }
    return run(c);
}

} // namespace

bool isHeldDuringWindowCallback(uint32_t type)
{
    // New types run at once by default; one that replaces the document or feeds input must be
    // added here, or it can run in the middle of a callback.
    switch (type) {
    case ecmd::KeyEvent:
    case ecmd::TouchEvent:
    case ecmd::GoBack:
    case ecmd::GoForward:
    case ecmd::Reload:
    case ecmd::LoadUrl:
    case ecmd::LoadData:
    case ecmd::LoadLocalPage:
    case ecmd::UnloadIfMemoryLow:
    case ecmd::LoadWndPage:
    case ecmd::SubmitFormPost:
        return true;
    default:
        return false;
    }
}

// Keeps the entry's address, not just its contents, so the entry must outlive its registration.
// The answer is null for the first registration of a type; passing that null back removes the type
// again, so restoring works in both cases. A type out of range is ignored and also answers null.
const EngineCommandEntry* registerPortCommand(uint32_t type, const EngineCommandEntry* entry)
{
    if (type >= EngineCommand::typeCount)
        return nullptr;
    Trampolines& t = trampolines();
    std::lock_guard<std::mutex> lock(t.mutex);
    const EngineCommandEntry* previous = t.originals[type];
    t.originals[type] = entry;
    if (!entry) {
        // The dispatcher's table is cleared first. A command that already picked up the wrapped
        // entry then finds either the old run function or null in runThroughPort, and both are
        // handled.
        EngineCommandTable::registerType(type, nullptr);
        t.runs[type].store(nullptr);
        return previous;
    }
    // The dispatcher's entry is a copy whose run goes through the trampoline.
    // Put the new run in first: the old entry may still be read meanwhile.
    t.runs[type].store(entry->run);
    // Name, flags, payload rule and free function stay as the caller gave them; only run is
    // replaced.
    EngineCommandEntry wrapped = *entry;
    wrapped.run = runThroughPort;
    t.entries[type] = wrapped;
    EngineCommandTable::registerType(type, &t.entries[type]);
    return previous;
}

void registerPortEngineCommands()
{
    // The rows have static storage, so the addresses kept by registerPortCommand stay valid.
    for (const Row& row : kRows)
        registerPortCommand(row.type, &row.entry);
    registerViewEngineCommands();
    registerSkinImageCommands();
    registerDialogEngineCommands();
    registerFeatureEngineCommands();
    registerFieldInputCommands();
    registerPopupMenuCommands();
    registerContextMenuCommands();
    PageSaveCommands::registerCommands();
    // Lets the command table ask whether the window a command names still exists, since a window
    // can be destroyed while commands for it are queued.
    EngineCommandTable::setLiveWindowCheck(&CWebView::isLive);
    // The ext queue is the engine thread's: the host goes in with command 0.
    EngineCommandQueue::addStartStep([] { ExtTransactionQueue::instance().setHost(&ExtRequestHostVq::instance()); });
    registerWindowCommandPayloads();
    MemoryPressure::instance().setCacheControl(&EngineCacheControlVq::instance());
}
