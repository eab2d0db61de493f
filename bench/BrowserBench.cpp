// The whole browser in this process, launched as the brisenda binary
// launches it (fresh data root), for the figures a process start cannot show:
//
//   bench_browser --data DIR --request FIRST URL OUT.png
//       starts on FIRST and waits for its picture and the end of the
//       start-up, then opens URL in a new tab in front: prints "picture_ms N",
//       the time from the request to the composed window written as PNG as
//       the snapshot takes it (every animation, the new tab's too, ended and
//       the screen rendered after; one picture written, as the snapshot
//       writes one), and
//       "page_picture_ms N", written as soon as the page is loaded and painted.
//   bench_browser --data DIR --tabs OUT.png URL [URL...]
//       opens each URL in a new tab in front, one after another as a user
//       would, each until it is loaded and painted and its animations have
//       run out (a user cannot open tabs faster; sooner, the tabs' start-up
//       work overlaps and the heap's peak stays resident): prints "rss_kib N"
//       once all are shown and the resident memory has settled.
//
// The picture is taken when the snapshot of the brisenda binary would take it.
// RunLoop.h first: Qt's "forever" macro must not see it.
#include "platform/core/RunLoop.h"

#include "app/BrisendaAppDelegate.h"
#include "app/LaunchServices.h"
#include "app/MallocArenas.h"
#include "app/SnapshotReadiness.h"
#include "bench/ProcessMemory.h"
#include "browser/pages/IWebViewAgent.h"
#include "browser/pages/PageManager.h"
#include "browser/root/RootController.h"
#include "foundation/device/SystemDevice.h"
#include "foundation/files/AppFolders.h"
#include "foundation/thread/EngineCommandQueue.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "hooks/documents/TextCodecProbe.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Window.h"
#include "services/startup/InitAgent.h"
#include "webview/tiles/TileFadeIn.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kTimeout = 60;

// The current page is at the address, loaded and painted since its load
// began.
bool pageShown(const QString& url)
{
    PageManager* pages = PageManager::current();
    IWebViewAgent* active = pages ? pages->currentPage() : nullptr;
    if (!active || !active->webProperty())
        return false;
    const int state = active->webProperty()->state();
    return QUrl(active->webProperty()->url()) == QUrl(url) && (state == 2 || state == 3) && active->renderedSinceLoadStart();
}

// ... and ready for its picture as the snapshot takes it (animations ended,
// the screen rendered after them).
bool showing(const QString& url)
{
    static SnapshotReadiness readiness;
    return pageShown(url) && readiness.ready();
}

// ... at a user's pace: the animations run out (the tiles' fade-ins, which
// change no memory, ended), as when a user opens one tab after another.
bool shownAtUserPace(const QString& url)
{
    if (!pageShown(url))
        return false;
    settleTileFadeIns();
    return !ui::Layer::animationsRunning();
}

bool writePicture(const char* path)
{
    ui::Window* window = ui::Window::keyWindow();
    return window && ui::Compositor::compose(*window).save(QString::fromLocal8Bit(path), "PNG");
}

int usage()
{
    std::fprintf(stderr, "usage: bench_browser --data DIR (--request FIRST URL OUT.png | --tabs OUT.png URL...)\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    limitMallocArenas();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (argc < 5 || std::strcmp(argv[1], "--data") != 0)
        return usage();
    const bool request = std::strcmp(argv[3], "--request") == 0;
    const bool tabs = std::strcmp(argv[3], "--tabs") == 0;
    if ((!request && !tabs) || (request && argc < 7))
        return usage();
    setDataRoot(QString::fromLocal8Bit(argv[2]));
    QString error;
    if (!prepareDataRoot(error)) {
        std::fprintf(stderr, "bench_browser: %s\n", qPrintable(error));
        return 2;
    }
    // The app's bundle, beside the brisenda binary.
    SystemDevice::instance().setBundlePath(QStringLiteral(BRISENDA_BINARY_DIR "/app"));
    textcodecs::setIcuDataDirectory();
    int code = 1;
    {
        LaunchServices services;
        RootController::setShowsGuide(false);
        BrisendaAppDelegate delegate(services);
        ui::Application& application = ui::Application::shared();
        application.setDelegate(&delegate);
        auto& loop = platform::RunLoop::main();
        QStringList urls;
        for (int i = request ? 4 : 5; i < (request ? 6 : argc); ++i)
            urls << QString::fromLocal8Bit(argv[i]);
        const char* out = request ? argv[6] : argv[4];
        if (application.launch(QStringList { urls.first() })) {
            if (request) {
                // A running browser: the start-up has shown its main window
                // (and reloaded the first page, when it does).
                auto started = [] {
                    InitAgent* agent = InitAgent::existingAgent();
                    return !agent || agent->mainWindowStatus() >= 2;
                };
                // Bounded: a start that never counts its window as shown is
                // measured as it is.
                const bool first = loop.runUntil([&] { return showing(urls.first()); }, kTimeout);
                if (first && !loop.runUntil([&] { return started() && showing(urls.first()); }, 20))
                    std::fprintf(stderr, "bench_browser: the start-up did not end within 20 s; asking anyway\n");
                if (first) {
                    QElapsedTimer clock;
                    clock.start();
                    const bool asked = PageManager::current()->addNewPageWithUrl(urls[1], -1, false, 0) != nullptr;
                    // First the page's own picture: loaded and painted, the
                    // new tab's animations not waited for; then the picture
                    // the snapshot takes, after every animation. The snapshot
                    // writes one picture: the first one's writing is left out.
                    double firstWriteMs = 0;
                    if (asked && loop.runUntil([&] { return pageShown(urls[1]); }, kTimeout)) {
                        const double shownMs = double(clock.nsecsElapsed()) / 1e6;
                        if (writePicture(out)) {
                            const double writtenMs = double(clock.nsecsElapsed()) / 1e6;
                            firstWriteMs = writtenMs - shownMs;
                            std::printf("page_picture_ms %.1f\n", writtenMs);
                        }
                    }
                    if (asked && loop.runUntil([&] { return showing(urls[1]); }, kTimeout) && writePicture(out)) {
                        std::printf("picture_ms %.1f\n", double(clock.nsecsElapsed()) / 1e6 - firstWriteMs);
                        code = 0;
                    }
                }
            } else {
                bool ok = loop.runUntil([&] { return shownAtUserPace(urls.first()); }, kTimeout);
                for (int i = 1; ok && i < urls.size(); ++i) {
                    ok = PageManager::current()->addNewPageWithUrl(urls[i], -1, false, 0) != nullptr;
                    ok = ok && loop.runUntil([&] { return shownAtUserPace(urls[i]); }, kTimeout);
                }
                if (ok && writePicture(out)) {
                    // Read once late releases have ended, as on the bare side.
                    const long settled = settledResidentKib([&](double seconds) { loop.runUntil([] { return false; }, seconds); });
                    std::printf("rss_kib %ld\n", settled);
                    code = 0;
                }
            }
            if (code != 0) {
                PageManager* pages = PageManager::current();
                IWebViewAgent* active = pages ? pages->currentPage() : nullptr;
                std::fprintf(stderr, "bench_browser: no picture within %g s (the page shows %s, state %d)\n", kTimeout,
                    active && active->webProperty() ? qPrintable(active->webProperty()->url()) : "nothing",
                    active && active->webProperty() ? active->webProperty()->state() : -1);
            }
        }
        std::fflush(stdout);
        application.setDelegate(nullptr);
    }
    if (WebCoreWorkerThread* engine = EngineCommandQueue::engineThread())
        engine->stop();
    std::fflush(stdout);
    std::_Exit(code);
}
