// RunLoop.h first: Qt's "forever" macro must not see it.
#include "platform/core/RunLoop.h"
#include "platform/core/SecureKeyStore.h"

#include "app/BrisendaAppDelegate.h"
#include "app/LaunchOptions.h"
#include "app/LaunchServices.h"
#include "app/MallocArenas.h"
#include "app/SnapshotReadiness.h"
#include "browser/pages/PageFileWriter.h"
#include "browser/root/RootController.h"
#include "foundation/files/AppFolders.h"
#include "foundation/startup/WebCoreShell.h"
#include "foundation/thread/EngineCommandQueue.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "hooks/documents/TextCodecProbe.h"
#include "net/http/TlsLibraryPreload.h"
#include "platform/core/DebugLog.h"
#include "platform/ui/Application.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/Screen.h"
#include "webview/tiles/LiveTiledLayers.h"

#include <QDir>
#include <QLoggingCategory>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

QtMessageHandler g_qtHandler = nullptr;

// Notes Qt writes on every run that tell the user nothing: the engine's
// application lives on the engine thread by design, and a missing runtime
// folder has a fallback.
void quietStartupNotes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg
        && (message.startsWith(QLatin1String("WARNING: QApplication was not created in the main() thread"))
            || message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))))
        return;
    if (g_qtHandler)
        g_qtHandler(type, context, message);
}

} // namespace

int main(int argc, char** argv)
{
    limitMallocArenas();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    LaunchOptions options;
    QString error;
    if (!LaunchOptions::parse(arguments, options, error)) {
        std::fprintf(stderr, "brisenda: %s\n%s\n", qPrintable(error), LaunchOptions::usage());
        return 2;
    }
    if (options.help) {
        std::printf("%s\n", LaunchOptions::usage());
        return 0;
    }
    if (options.verbose)
        platform::setDebugLogEnabled(true);
    // Trace lines of our own and of Qt only when asked for.
    if (!platform::debugLogEnabled()) {
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
        g_qtHandler = qInstallMessageHandler(quietStartupNotes);
    }
    // Start-up makes the documents folder the working folder: a relative
    // snapshot path means where the user started the browser.
    if (!options.snapshotPath.isEmpty())
        options.snapshotPath = QDir::current().absoluteFilePath(options.snapshotPath);
    // Before any thread starts: every folder name is made from the root.
    setDataRoot(options.dataDir);
    if (!options.keysDir.isEmpty())
        platform::SecureKeyStore::setFolder(QDir::current().absoluteFilePath(options.keysDir));
    // Nothing can be kept without a data folder: a clear error, not a run.
    if (!prepareDataRoot(error)) {
        std::fprintf(stderr, "brisenda: %s\n", qPrintable(error));
        return 2;
    }
    ui::Screen::mainScreen().setScale(options.scale);
    // ICU reads its data folder once, before any thread converts text.
    textcodecs::setIcuDataDirectory();

    int code = 1;
    {
        TlsLibraryPreload tlsPreload;
        LaunchServices services;
        RootController::setShowsGuide(options.snapshotPath.isEmpty());
        BrisendaAppDelegate delegate(services);
        ui::Application& application = ui::Application::shared();
        application.setDelegate(&delegate);
        QStringList launchArguments;
        if (!options.url.isEmpty())
            launchArguments << options.url;
        if (application.launch(launchArguments)) {
            ui::Presenter::Options presenterOptions;
            presenterOptions.headless = !options.snapshotPath.isEmpty();
            presenterOptions.snapshotPath = options.snapshotPath;
            presenterOptions.snapshotReady = [readiness = std::make_shared<SnapshotReadiness>()] { return readiness->ready(); };
            presenterOptions.snapshotTimeout = options.snapshotTimeout;
            code = ui::Presenter(presenterOptions).run();
            if (code == ui::Presenter::kSnapshotTimedOut)
                std::fprintf(stderr, "brisenda: the page was not ready after %g s; %s shows it as it was\n",
                             options.snapshotTimeout, qPrintable(options.snapshotPath));
            else if (code != 0 && !options.snapshotPath.isEmpty())
                std::fprintf(stderr, "brisenda: could not write %s\n", qPrintable(options.snapshotPath));
        }
        application.setDelegate(nullptr);
    }
    // What the pages and the history handed to the file writer is on disk
    // before the engine is stopped, which may end the process at once.
    PageFileWriter::instance().flush();
    // The tile render threads end first: one still painting during the static
    // teardown paints with a drawing library that is being torn down. Their
    // last paints may still wait for the engine, which is running here.
    LiveTiledLayers::endAll();
    // The engine thread ends here, before static teardown: libraries it loaded
    // late would otherwise be torn down under it.
    // An engine held by a page's script never ends: the process ends without
    // it and without static teardown, which would tear Qt down under it.
    if (WebCoreWorkerThread* engine = EngineCommandQueue::engineThread()) {
        if (!engine->stopFor(kEngineStopSeconds)) {
            std::fflush(stdout);
            std::fflush(stderr);
            std::_Exit(code);
        }
    }
    return code;
}
