#include "foundation/startup/WebCoreShell.h"

#include "foundation/device/DeviceHelpers.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/VqFileUtil.h"
#include "foundation/files/WholeFileWriter.h"
#include "foundation/resources/ResourceConfig.h"
#include "foundation/settings/CSettingManager.h"
#include "foundation/startup/BundleDataCopy.h"
#include "foundation/thread/CoreThreadContext.h"
#include "foundation/thread/EngineCommandQueue.h"
#include "foundation/thread/ShellThread.h"
#include "foundation/thread/WebCoreWorkerThread.h"

#include <QDir>
#include <atomic>
#include <cstdio>

namespace {

std::atomic<bool> s_started { false };

// Values lose surrounding white space and one pair of enclosing quotes.
std::map<QString, QString> localStringParameters(const ResourceConfig::Table& table)
{
    std::map<QString, QString> parameters;
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        QString value = it.value().trimmed();
        if (value.size() > 1 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        parameters[it.key()] = value;
    }
    return parameters;
}

void useDocumentsFolder(IWebCoreShellSteps& steps)
{
    const QString documents = dataRootPath();
    // Without the documents folder the data copy is skipped; the rest runs.
    if (!createDirectory(documents) || !QDir::setCurrent(documents)) {
        std::fprintf(stderr, "start-up: no documents folder at %s\n", qPrintable(documents));
        return;
    }
    steps.stepDone(StartupStep::CurrentFolder);
    // Saves cut short by a kill leave their temporary files behind.
    sweepInterruptedSaves(documents);
    copyBundleData(bundleResourcePath(), documents);
    steps.stepDone(StartupStep::BundleData);
}

} // namespace

int startWebCoreShell(IWebCoreShellSteps& steps)
{
    if (s_started.load())
        return 0;
    useDocumentsFolder(steps);

    // Stored before the engine thread's handshake, which reads them.
    CoreThreadContext& context = CoreThreadContext::instance();
    const IWebCoreShellSteps::ScreenPixels screen = steps.screen();
    context.setScreenSize(screen.width, screen.height);
    context.setScale(screen.scale);
    steps.stepDone(StartupStep::ScreenStored);

    ShellThread& bridge = ShellThread::instance();
    steps.stepDone(StartupStep::ShellThreadCreated);
    CSettingManager::instance();
    steps.stepDone(StartupStep::SettingsCreated);
    steps.registerEngineCommands();
    steps.stepDone(StartupStep::EngineCommands);

    WebCoreWorkerThread::globalWebCoreThread();
    steps.stepDone(StartupStep::EngineThreadStarted);
    context.setShellThread(&bridge);
    steps.stepDone(StartupStep::ShellThreadStored);

    steps.createMobileInformation();
    steps.stepDone(StartupStep::MobileInformation);
    context.setParameters(localStringParameters(ResourceConfig::instance().localStrings()));
    steps.stepDone(StartupStep::Parameters);
    steps.createWebViewWrapperPool();
    steps.stepDone(StartupStep::WrapperPool);
    steps.startStatisticsService();
    steps.stepDone(StartupStep::Statistics);

    s_started.store(true);
    return 0;
}

void shutdownWebCoreShell(IWebCoreShellSteps& steps)
{
    // Prebuilt wrappers destroy their engine windows while the engine runs.
    steps.destroyWebViewWrapperPool();
    steps.destroyFaviconStore();
    // Engine code reads the settings manager through its pointer: the engine
    // thread ends before the manager goes.
    // A page's script may hold the engine for ever: after a bounded wait the
    // process ends without it (main ends it at once), and what the engine
    // still refers to, the settings manager and the tile caches, stays.
    if (WebCoreWorkerThread* engine = EngineCommandQueue::engineThread()) {
        if (!engine->stopFor(kEngineStopSeconds)) {
            std::fprintf(stderr, "brisenda: the engine is held by a page's script; ending without it\n");
            if (CSettingManager::instance()->isUnsaved())
                CSettingManager::instance()->save();
            return;
        }
    }
    // Taken (made when missing) and destroyed: the destructor saves unsaved changes.
    CSettingManager::instance();
    CSettingManager::destroyInstance();
    steps.releaseTileCaches();
}

bool webCoreShellStarted() { return s_started.load(); }
