#include "port/window/PortEngineCommands.h"

#include "foundation/thread/EngineCommandQueue.h"
#include "net/ext/ExtTransactionQueue.h"
#include "port/window/ExtRequestHostVq.h"
#include "foundation/device/MemoryPressure.h"
#include "foundation/settings/CSettingManager.h"
#include "foundation/thread/EngineCommand.h"
#include "port/window/CWebView.h"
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

bool flag(const EngineCommand& c)
{
    return valueOfPayload(c.payload) != 0;
}

int runDestroy(EngineCommand& c)
{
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
    c.window->goBack();
    return 1;
}

int runGoForward(EngineCommand& c)
{
    c.window->goForward();
    return 1;
}

int runReload(EngineCommand& c)
{
    if (c.window->isPageCreated())
        c.window->reload();
    return 1;
}

int runLoadUrl(EngineCommand& c)
{
    c.window->loadURL(*static_cast<QString*>(c.payload));
    return 1;
}

int runPageInfo(EngineCommand& c)
{
    CWebView::PageInfoRecord info;
    if (!c.window->pageInfo(info))
        return 1;
    auto& record = *static_cast<PagePropertiesRecord*>(c.payload);
    const QString* texts[5] = { &info.address, &info.size, &info.link, &info.image, &info.encoding };
    for (int i = 0; i < 5; ++i) {
        delete record.cells[i];
        record.cells[i] = new StringCell { *texts[i] };
    }
    return 1;
}

int runStopLoading(EngineCommand& c)
{
    c.window->stopLoading();
    return 1;
}

int runLoadData(EngineCommand& c)
{
    const auto& record = *static_cast<CWebView::DataLoadRecord*>(c.payload);
    c.window->loadData(record.data, QStringLiteral("application/xhtml+xml"), QStringLiteral("UTF-8"), record.address,
        record.address);
    return 1;
}

int runLoadLocalPage(EngineCommand& c)
{
    c.window->loadLocalPage(*static_cast<QString*>(c.payload));
    return 1;
}

int runLoadWndPage(EngineCommand& c)
{
    c.window->loadWndPage(*static_cast<QString*>(c.payload));
    return 1;
}

int runClearHistory(EngineCommand& c)
{
    c.window->clearHistory();
    return 1;
}

int runSelectHomeTab(EngineCommand& c)
{
    c.window->selectHomeTab(int(valueOfPayload(c.payload)), false);
    return 1;
}

int runSelectHomeTabKeep(EngineCommand& c)
{
    c.window->selectHomeTab(int(valueOfPayload(c.payload)), true);
    return 1;
}

int runIsPrereadPage(EngineCommand& c)
{
    static_cast<IntCell*>(c.payload)->value = c.window->isPrereadPage() ? 1 : 0;
    return 1;
}

int runSubmitFormPost(EngineCommand& c)
{
    c.window->submitFormPost(*static_cast<CWebView::FormPostRecord*>(c.payload));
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
    { 8, { "goBack", true, false, PayloadRule::Value, runGoBack, nullptr } },
    { 9, { "goForward", true, false, PayloadRule::Value, runGoForward, nullptr } },
    { 10, { "reload", true, false, PayloadRule::Value, runReload, nullptr } },
    { 11, { "loadURL", true, true, PayloadRule::Freed, runLoadUrl, deletePayload<QString> } },
    { 13, { "pageInfo", true, true, PayloadRule::Sender, runPageInfo, nullptr } },
    { 16, { "stopLoading", true, false, PayloadRule::Value, runStopLoading, nullptr } },
    { 64, { "loadData", true, true, PayloadRule::Freed, runLoadData, deletePayload<CWebView::DataLoadRecord> } },
    { 77, { "loadLocalPage", true, true, PayloadRule::Freed, runLoadLocalPage, deletePayload<QString> } },
    { 92, { "loadWndPage", true, true, PayloadRule::Freed, runLoadWndPage, deletePayload<QString> } },
    { 103, { "clearHistory", true, false, PayloadRule::Value, runClearHistory, nullptr } },
    { 108, { "selectHomeTab", true, false, PayloadRule::Value, runSelectHomeTab, nullptr } },
    { 109, { "selectHomeTabKeep", true, false, PayloadRule::Value, runSelectHomeTabKeep, nullptr } },
    { 110, { "isPrereadPage", true, true, PayloadRule::Sender, runIsPrereadPage, nullptr } },
    { 116, { "submitFormPost", true, true, PayloadRule::Freed, runSubmitFormPost, deletePayload<CWebView::FormPostRecord> } },
    { 104, { "setMenuSize", true, true, PayloadRule::Freed, runSetMenuSize, deletePayload<MenuSizeRecord> } },
    { 4, { "destroyWindow", true, false, PayloadRule::Value, runDestroy, nullptr } },
    { 14, { "setLayoutStyle", true, false, PayloadRule::Value, runSetLayoutStyle, nullptr } },
    { 20, { "initPage", true, false, PayloadRule::Value, runInitPage, nullptr } },
    { 39, { "applySettings", true, false, PayloadRule::Value, runApplySettings, nullptr } },
    { 71, { "applyActiveColours", true, false, PayloadRule::Value, runApplyActiveColours, nullptr } },
    { 72, { "setVisible", true, false, PayloadRule::Value, runSetVisible, nullptr } },
    { 79, { "applyThemeColours", true, false, PayloadRule::Value, runApplyThemeColours, nullptr } },
    { 82, { "setActive", true, false, PayloadRule::Value, runSetActive, nullptr } },
    { 90, { "unloadIfMemoryLow", true, false, PayloadRule::Value, runUnloadIfMemoryLow, nullptr } },
    { 111, { "releaseMemory", false, false, PayloadRule::Value, runReleaseMemory, nullptr } },
    { 112, { "purgeMemory", false, false, PayloadRule::Value, runPurgeMemory, nullptr } },
};

// What each registered type really runs, and the entries the dispatcher sees.
struct Trampolines {
    std::mutex mutex; // registrations; runs read the atomics
    std::array<std::atomic<int (*)(EngineCommand&)>, EngineCommand::typeCount> runs {};
    std::array<EngineCommandEntry, EngineCommand::typeCount> entries {};
    std::array<const EngineCommandEntry*, EngineCommand::typeCount> originals {};
};

Trampolines& trampolines()
{
    static Trampolines* t = new Trampolines; // read by the dispatcher to the end
    return *t;
}

int runThroughPort(EngineCommand& c)
{
    if (c.type >= EngineCommand::typeCount)
        return 1;
    auto run = trampolines().runs[c.type].load();
    if (!run)
        return 1;
    if (c.window && !c.sync && isHeldDuringWindowCallback(c.type) && c.window->isInCallback()) {
        c.window->deferCommand(c);
        return 1;
    }
    return run(c);
}

} // namespace

bool isHeldDuringWindowCallback(uint32_t type)
{
    switch (type) {
    case 5: // key event
    case 6: // touch event
    case 8: // back
    case 9: // forward
    case 10: // reload
    case 11: // load an address
    case 64: // load data
    case 77: // load a local page
    case 90: // unload when memory is low
    case 92: // load a "wnd:" page
    case 116: // submit a form post
        return true;
    default:
        return false;
    }
}

const EngineCommandEntry* registerPortCommand(uint32_t type, const EngineCommandEntry* entry)
{
    if (type >= EngineCommand::typeCount)
        return nullptr;
    Trampolines& t = trampolines();
    std::lock_guard<std::mutex> lock(t.mutex);
    const EngineCommandEntry* previous = t.originals[type];
    t.originals[type] = entry;
    if (!entry) {
        EngineCommandTable::registerType(type, nullptr);
        t.runs[type].store(nullptr);
        return previous;
    }
    // The dispatcher's entry is a copy whose run goes through the trampoline.
    // Put the new run in first: the old entry may still be read meanwhile.
    t.runs[type].store(entry->run);
    EngineCommandEntry wrapped = *entry;
    wrapped.run = runThroughPort;
    t.entries[type] = wrapped;
    EngineCommandTable::registerType(type, &t.entries[type]);
    return previous;
}

void registerPortEngineCommands()
{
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
    EngineCommandTable::setLiveWindowCheck(&CWebView::isLive);
    // The ext queue is the engine thread's: the host goes in with command 0.
    EngineCommandQueue::addStartStep([] { ExtTransactionQueue::instance().setHost(&ExtRequestHostVq::instance()); });
    registerWindowCommandPayloads();
    MemoryPressure::instance().setCacheControl(&EngineCacheControlVq::instance());
}

uint32_t settingsDirtyGroupMask(const CSettingManager& settings)
{
    uint32_t mask = 0;
    for (int group = 0; group < GroupCount; ++group) {
        if (settings.isGroupDirty(group))
            mask |= 1u << group;
    }
    return mask;
}
