// RunLoop.h first: Qt's "forever" macro must not see it.
#include "platform/core/RunLoop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <memory>
#include <mutex>

#include "platform/ui/UserDefaults.h"
#include "app/BrisendaAppDelegate.h"
#include "app/LaunchServices.h"
#include "foundation/bus/GlobalController.h"
#include "browser/startup/BrisendaViewController.h"
#include "browser/startup/RootViewController.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/VqFileUtil.h"
#include "foundation/languages/LanguageImpl.h"
#include "foundation/settings/CSettingManager.h"
#include "foundation/startup/WebCoreShell.h"
#include "foundation/thread/CoreThreadContext.h"
#include "foundation/thread/EngineCommandIds.h"
#include "foundation/thread/EngineCommandQueue.h"
#include "foundation/thread/EngineCommandTable.h"
#include "foundation/thread/ShellThread.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "foundation/themes/ThemeImpl.h"
#include "net/cache/DiskCacheManager.h"
#include "net/cache/IconManager.h"
#include "net/codec/ProtocolKeys.h"
#include "platform/core/Clock.h"
#include "platform/core/ThreadUtil.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/InputDriver.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/PhotoLibrary.h"
#include "platform/ui/controls/TapGestureRecognizer.h"
#include "services/mobile/MobileInfo.h"
#include "services/mobile/ScreenMetrics.h"
#include "tests/support/TempDir.h"

using platform::RefPtr;
using Strings = std::vector<std::string>;

namespace {

// The launch trace: steps from the main thread and command 0 from the engine thread.
std::mutex g_traceMutex;
// Written from both threads, so note() and the tests that read it hold g_traceMutex.
Strings g_trace;
void note(const std::string& entry)
{
    std::lock_guard<std::mutex> lock(g_traceMutex);
    g_trace.push_back(entry);
}

// What command 0 saw on the engine thread: first, and after the steps of the
// launch services.
struct CommandZero {
    // The starting values are the opposite of what the tests expect, or values such as -1 and 0
    // that they reject, so a step that never ran makes them fail.
    bool onEngineThread = false;
    std::pair<int, int> screen;
    bool bridgeStored = true;
    bool iconStoreBefore = true;
    bool lastOnEngineThread = false;
    bool iconStoreAfter = false;
    int cacheMode = -1;
    bool cacheIndexesLoaded = false;
    uint32_t cacheCapacity = 0;
} g_commandZero;

// Added before the launch, and so ahead of the steps that registerEngineCommands() adds. That is
// why it can still find the favicon store missing and the bridge not yet stored.
void commandZeroStep()
{
    g_commandZero.onEngineThread = !platform::isMainThread();
    g_commandZero.screen = CoreThreadContext::instance().screenSize();
    g_commandZero.bridgeStored = CoreThreadContext::instance().shellThread() != nullptr;
    // Asks with existingInstance(), since instance() would make the very store whose absence is
    // being recorded.
    g_commandZero.iconStoreBefore = IconManager::existingInstance() != nullptr;
    note("Command0");
}

void lastCommandZeroStep()
{
    g_commandZero.lastOnEngineThread = !platform::isMainThread();
    g_commandZero.iconStoreAfter = IconManager::existingInstance() != nullptr;
    // Without a cache manager the three cache fields keep their starting values, and the test that
    // reads them fails.
    if (DiskCacheManager* caches = DiskCacheManager::existingInstance()) {
        g_commandZero.cacheMode = caches->mode();
        g_commandZero.cacheIndexesLoaded = caches->indexesLoaded();
        g_commandZero.cacheCapacity = caches->capacity();
    }
}

// Runs a call on the engine thread and waits for it.
void onEngine(const std::function<void()>& call)
{
    // Without an engine thread the assertion leaves only this helper: the call is not made and the
    // calling test goes on with a recorded failure.
    WebCoreWorkerThread* engine = EngineCommandQueue::engineThread();
    ASSERT_TRUE(engine);
    // Returns only after the call has run, so callers may capture their locals by reference.
    engine->performSync(call);
}

// Command messages and web view calls, main thread only.
Strings g_messages;

// Filled by the Rezud factory in LaunchedApp at the moment that controller is made, because after
// the launch both objects exist and their order could no longer be told.
struct Creation {
    bool settingsExisted = false;
    bool rootViewControllerStored = false;
} g_rootCreation;

// Records each bus message as name:command, for example "Rezud:Rezud.enterBack", so that one list
// shows which controller got what and in which order.
class Recorder : public IVqController {
public:
    explicit Recorder(std::string name) : m_name(std::move(name)) { }
    void handleMessage(const CommandMessage& m) override { g_messages.push_back(m_name + ":" + m.command().toStdString()); }

private:
    std::string m_name;
};

// Adds recording to the real launch services. Apart from stepDone(), the overrides still call the
// base version, so the launch and the web views do their real work.
class TracingServices : public LaunchServices {
public:
    void stepDone(StartupStep step) override { note(startupStepName(step)); }
    void registerEngineCommands() override
    {
        // The base version goes first, so that lastCommandZeroStep is queued behind the steps it
        // adds and sees what they have made.
        LaunchServices::registerEngineCommands();
        EngineCommandQueue::addStartStep(lastCommandZeroStep);
    }
    void webViewsDidEnterBackground() override
    {
        g_messages.push_back("WebViews:didEnterBackground");
        LaunchServices::webViewsDidEnterBackground();
    }
    void webViewsWillEnterForeground() override
    {
        g_messages.push_back("WebViews:willEnterForeground");
        LaunchServices::webViewsWillEnterForeground();
    }
    void webViewsDidReceiveMemoryWarning() override
    {
        g_messages.push_back("WebViews:didReceiveMemoryWarning");
        LaunchServices::webViewsDidReceiveMemoryWarning();
    }
};

void writePng(const QString& path, QColor color)
{
    // The folder is the part before the last slash. It is made first because QImage::save() does
    // not create folders.
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(path, "PNG"));
}

void replaceInFile(const QString& path, const QByteArray& from, const QByteArray& to)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    // If the text were missing, replace() would change nothing without a word, and the failure
    // would only show later as a wrong theme.
    ASSERT_TRUE(bytes.contains(from));
    bytes.replace(from, to);
    // Truncated because the new text can be shorter: "Zeta" has 3 bytes fewer than "classic", and
    // those would otherwise stay as a tail of the old file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The whole launch, once per process (the engine thread runs to process exit):
// a fresh data root, and a copy of the bundle with a second theme "Zeta" that
// the default settings name.
class LaunchedApp {
public:
    // Whatever steers the launch has to be in place before launch(): the folders, the theme, the
    // controller classes, the first start step and the clock. The checks are EXPECT because
    // googletest's fatal assertions cannot be used in a constructor.
    LaunchedApp()
    {
        // Start steps and the trace need the engine's first start.
        EXPECT_EQ(EngineCommandQueue::engineThread(), nullptr) << "the engine thread ran before the launch: keep these tests in a binary of their own";
        setDataRoot(QString::fromStdString(data.path()));
        bundle = QString::fromStdString(bundleDir.path()) + "bundle";
        QDir().mkpath(bundle);
        // Working on a copy keeps the added theme and the edited default setting out of the source
        // tree.
        EXPECT_TRUE(copyFile(QStringLiteral(BRISENDA_SOURCE_DIR "/res"), bundle + "/res"));
        QFile info(bundle + "/res/Themes/Zeta/info.xml");
        QDir().mkpath(bundle + "/res/Themes/Zeta");
        EXPECT_TRUE(info.open(QIODevice::WriteOnly));
        info.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Skin name=\"Zeta\"/>\n");
        info.close();
        // probe.png is red and goes to Zeta, common.png is blue and goes to Common, so the colour
        // of one pixel tells which file a name led to.
        writePng(bundle + "/res/Themes/Zeta/Images/probe.png", Qt::red);
        writePng(bundle + "/res/Themes/Common/Images/common.png", Qt::blue);
        replaceInFile(bundle + "/res/Brisenda/setting/defsetting.ini", "CurrentTheme=classic", "CurrentTheme=Zeta");
        setBundlePath(bundle);

        for (const char* name : { "Rezud", "Stats" }) {
            // Copied into a string that the lambda captures by value, because the factory runs
            // later, during the launch, when this loop is over.
            std::string n = name;
            GlobalController::registerControllerClass(name, [n] {
                note(n + " made");
                // Rezud is the first of the two to be made, so what exists now also existed before
                // Stats.
                if (n == "Rezud")
                    g_rootCreation = { CSettingManager::existingInstance() != nullptr, rootViewController() != nullptr };
                return RefPtr<IVqController>(new Recorder(n));
            });
        }
        EngineCommandQueue::addStartStep(commandZeroStep);

        platform::Clock::useTestClock();
        delegate = std::make_unique<BrisendaAppDelegate>(services);
        ui::Application::shared().setDelegate(delegate.get());
        launched = ui::Application::shared().launch({});
        // Finishes the work that the launch posted to the main loop, so that the tests start from
        // an application at rest.
        while (platform::RunLoop::main().serveOnce()) { }
    }

    testsupport::TempDir data;
    testsupport::TempDir bundleDir;
    QString bundle;
    TracingServices services;
    std::unique_ptr<BrisendaAppDelegate> delegate;
    bool launched = false;
};

LaunchedApp& app()
{
    // The first test that calls app() performs the launch and later ones get the same object.
    // Tests therefore share its settings, caches and files, and should put back what others depend
    // on.
    static LaunchedApp* launched = new LaunchedApp; // never destroyed, like the engine thread
    return *launched;
}

TEST(Launch, RunsEveryStepInOrder)
{
    ASSERT_TRUE(app().launched);
    std::lock_guard<std::mutex> lock(g_traceMutex);
    // The whole list is compared, so an added, missing or moved step fails. Command0 is noted on
    // the engine thread, and its fixed place before EngineThreadStarted holds only if the start
    // waits for it.
    EXPECT_EQ(g_trace, (Strings {
        "ImageLoading", "LanguageService", "ThemeService",
        "CurrentFolder", "BundleData", "ScreenStored", "ShellThreadCreated", "SettingsCreated", "EngineCommands",
        "Command0", "EngineThreadStarted", "ShellThreadStored",
        "MobileInformation", "Parameters", "WrapperPool", "Statistics",
        "ThemeFromSettings", "FirstLaunchDefaults",
        "Window", "RootViewController", "Rezud made", "Stats made", "GlobalController", "KeyAndVisible",
    }));
}

TEST(Launch, EngineStartRunsOncePerProcess)
{
    ASSERT_TRUE(app().launched);
    // Read in a scope of its own, so that the lock is released before startWebCoreShell(): a step
    // reported there would call note(), which takes the same non-recursive mutex.
    size_t steps;
    {
        std::lock_guard<std::mutex> lock(g_traceMutex);
        steps = g_trace.size();
    }
    EXPECT_EQ(startWebCoreShell(app().services), 0);
    std::lock_guard<std::mutex> lock(g_traceMutex);
    EXPECT_EQ(g_trace.size(), steps);
}

TEST(Launch, EngineStartKeepsItsOrderConstraints)
{
    ASSERT_TRUE(app().launched);
    // Command 0 ran on the engine thread, saw the screen already stored and
    // came before the bridge went into the core context.
    EXPECT_TRUE(g_commandZero.onEngineThread);
    EXPECT_EQ(g_commandZero.screen, (std::pair<int, int> { 768, 1004 }));
    EXPECT_FALSE(g_commandZero.bridgeStored);
    CoreThreadContext& context = CoreThreadContext::instance();
    ASSERT_TRUE(context.onePixelContext());
    EXPECT_EQ(context.onePixelContext()->width(), 768);
    EXPECT_EQ(context.onePixelContext()->height(), 1004);
    EXPECT_EQ(context.scale(), 1.0f);
    EXPECT_EQ(context.shellThread(), &ShellThread::instance());
    // Every registered folder's commands are in the table: cookies, caches,
    // offline resources, the settings save, the shell's HTTP and ext answers.
    for (uint32_t type : { 26u, 27u, 28u, 29u, 40u, 60u, 61u, 65u })
        EXPECT_TRUE(EngineCommandTable::entry(type)) << type;
    // The settings manager existed before any controller of the window.
    EXPECT_TRUE(g_rootCreation.settingsExisted);
    // The root view controller is stored before the controllers are made, so a controller can
    // already reach it while it is being constructed.
    EXPECT_TRUE(g_rootCreation.rootViewControllerStored);
}

TEST(Launch, EngineSideIsSetUp)
{
    ASSERT_TRUE(app().launched);
    // QDir::cleanPath() drops a trailing slash while dataRootPath() ends with one, so it is added
    // again before the comparison.
    EXPECT_EQ(QDir::cleanPath(QDir::currentPath()) + "/", dataRootPath());
    EXPECT_TRUE(QFileInfo::exists(dataRootPath() + "Brisenda/setting/defsetting.ini"));
    EXPECT_EQ(CoreThreadContext::instance().parameter("product"), "Brisenda");
    EXPECT_TRUE(ProtocolKeys::current());
    ASSERT_TRUE(MobileInfo::instance());
    // Mobile information wrote the screen into the settings manager's identity.
    EXPECT_EQ(CSettingManager::instance()->identity().screenWidth, 768);
    EXPECT_EQ(CSettingManager::instance()->identity().screenHeight, 1004);
    EXPECT_EQ(CSettingManager::instance()->identity().ua, MobileInfo::instance()->modelText());
}

// Every command type the launch registers is named, with how it is sent, in
// the one table that logs and traces print from.
TEST(Launch, EveryRegisteredEngineCommandIsNamed)
{
    ASSERT_TRUE(app().launched);
    int registered = 0;
    for (uint32_t type = 0; type < EngineCommand::typeCount; ++type) {
        if (!EngineCommandTable::entry(type))
            continue;
        ++registered;
        const ecmd::Info* row = ecmd::info(type);
        ASSERT_TRUE(row) << "type " << type;
        // The row found for a type must carry that same type as its id, which catches an entry
        // that stands in the wrong place.
        EXPECT_EQ(uint32_t(row->id), type);
    }
    // With an empty command table the loop would skip every type and check nothing, so at least
    // one registered command is required.
    EXPECT_GT(registered, 0);
}

TEST(Launch, WindowShowsTheRootViewControllerAndItsBus)
{
    ASSERT_TRUE(app().launched);
    BrisendaAppDelegate& delegate = *app().delegate;
    ASSERT_TRUE(delegate.window());
    EXPECT_EQ(ui::Window::keyWindow(), delegate.window());
    // The window is 1024 high while the stored screen is 1004, so the two heights must not be used
    // for one another.
    EXPECT_EQ(delegate.window()->frame(), ui::Rect(0, 0, 768, 1024));
    EXPECT_EQ(rootViewController(), delegate.viewController());
    EXPECT_EQ(delegate.window()->rootViewController(), delegate.viewController());
    ASSERT_TRUE(GlobalController::instance());
    // The bus works on the very view that is on screen: it belongs to the root view controller and
    // its superview is the window.
    EXPECT_EQ(GlobalController::instance()->theView(), delegate.viewController()->view());
    EXPECT_EQ(delegate.viewController()->view()->superview(), delegate.window());
}

TEST(Launch, CurrentThemeSelectsTheThemeAndNamesResolveThroughIt)
{
    ASSERT_TRUE(app().launched);
    ASSERT_TRUE(ThemeImpl::instance());
    EXPECT_EQ(ThemeImpl::instance()->currentThemeFolder(), "Zeta");
    struct Case {
        const char* name;
        const char* path;
        QRgb pixel;
    } cases[] = {
        { "probe.png", "/res/Themes/Zeta/Images/probe.png", qRgb(255, 0, 0) },
        { "common.png", "/res/Themes/Common/Images/common.png", qRgb(0, 0, 255) },
    };
    for (const Case& c : cases) {
        // Only the bare name is given. probe.png is found in the current theme and common.png in
        // Common, which shows that the search goes beyond the theme's own folder.
        RefPtr<ui::Image> image = ui::Image::imageNamed(c.name);
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->qimage().pixel(1, 1), c.pixel) << c.name;
        // Loaded through the image cache.
        ASSERT_TRUE(ui::ImageCache::instance());
        // The cache is asked by full path, so this also confirms which file the name was resolved
        // to.
        EXPECT_TRUE(ui::ImageCache::instance()->contains(app().bundle + c.path)) << c.name;
    }
}

TEST(Launch, BackgroundAndForegroundSendExactlyTheseMessages)
{
    ASSERT_TRUE(app().launched);
    ui::Application& application = ui::Application::shared();
    // The list keeps growing from the launch through all earlier tests, so it is emptied before
    // each action that is to be checked.
    g_messages.clear();
    application.enterBackground();
    // The order counts here: Rezud, then Stats, and the web views last. On a memory warning the
    // web views come first.
    EXPECT_EQ(g_messages, (Strings { "Rezud:Rezud.enterBack", "Stats:Rezud.enterBack", "WebViews:didEnterBackground" }));
    EXPECT_TRUE(CoreThreadContext::instance().background());

    g_messages.clear();
    application.enterForeground();
    EXPECT_EQ(g_messages, (Strings { "Rezud:Rezud.enterFore", "Stats:Rezud.enterFore", "WebViews:willEnterForeground" }));
    EXPECT_FALSE(CoreThreadContext::instance().background());
}

TEST(Launch, MemoryWarningClearsTheImageCacheAndReachesEveryController)
{
    ASSERT_TRUE(app().launched);
    // The second pass sends the warning when the image cache has already been cleared; the same
    // three messages must go out then too.
    for (bool imageLoaded : { true, false }) {
        if (imageLoaded)
            ASSERT_TRUE(ui::Image::imageNamed("probe.png"));
        else
            ui::ImageCache::clearCaches();
        g_messages.clear();
        ui::Application::shared().receiveMemoryWarning();
        EXPECT_FALSE(ui::ImageCache::instance()) << imageLoaded;
        // Fatal, because the entries are indexed right after it.
        ASSERT_EQ(g_messages.size(), 3u) << imageLoaded;
        EXPECT_EQ(g_messages[0], "WebViews:didReceiveMemoryWarning");
        // A broadcast has no fixed order.
        Strings rest(g_messages.begin() + 1, g_messages.end());
        std::sort(rest.begin(), rest.end());
        EXPECT_EQ(rest, (Strings { "Rezud:Global.reduceMemory", "Stats:Global.reduceMemory" }));
    }
    // The cache comes back on the next load.
    ASSERT_TRUE(ui::Image::imageNamed("probe.png"));
    EXPECT_TRUE(ui::ImageCache::instance());
}

TEST(Launch, CommandZeroMakesTheFaviconStoreAndSetsUpTheDiskCaches)
{
    ASSERT_TRUE(app().launched);
    // The store was missing at the first step of command 0 and present at its last, so it was made
    // in between, on the engine thread.
    EXPECT_FALSE(g_commandZero.iconStoreBefore);
    EXPECT_TRUE(g_commandZero.lastOnEngineThread);
    EXPECT_TRUE(g_commandZero.iconStoreAfter);
    // The mode of the settings, the indexes, and a capacity from the free
    // space: without one every store is refused.
    EXPECT_EQ(g_commandZero.cacheMode, CSettingManager::instance()->values().advance.DiskCacheMode);
    EXPECT_TRUE(g_commandZero.cacheIndexesLoaded);
    EXPECT_GT(g_commandZero.cacheCapacity, 0u);
}

TEST(Launch, DiskCacheModeFollowsTheAdvanceSettings)
{
    ASSERT_TRUE(app().launched);
    constexpr int diskCacheModeId = 47;
    // Of the three modes only 0 turns the caches off. The order matters as well, since the last
    // mode tried stays set for the tests that follow.
    const struct {
        const char* mode;
        bool enabled;
    } cases[] = { { "0", false }, { "2", true }, { "1", true } };
    for (const auto& c : cases) {
        CSettingManager* settings = CSettingManager::instance();
        ASSERT_TRUE(settings->setValue(diskCacheModeId, c.mode));
        // The disk caches learn of the new mode through the listeners, so these are told before
        // the engine thread is asked for it.
        settings->notifyListeners();
        // The engine inbox is FIFO: the posted change has run before this.
        int mode = -1;
        // Starts as the opposite of the expected answer, just as mode starts at -1, so the checks
        // cannot pass unless the lambda has run.
        bool enabled = !c.enabled;
        onEngine([&] {
            mode = DiskCacheManager::instance().mode();
            enabled = DiskCacheManager::instance().isEnabled();
        });
        EXPECT_EQ(mode, QString(c.mode).toInt()) << c.mode;
        EXPECT_EQ(enabled, c.enabled) << c.mode;
    }
}

TEST(Launch, LandscapeIsTheScreenMetricsFlag)
{
    ASSERT_TRUE(app().launched);
    constexpr int landscapeId = 24, fullScreenId = 25;
    CSettingManager* settings = CSettingManager::instance();
    // The default settings go full screen in landscape only.
    for (bool landscape : { true, false }) {
        settings->setValue(landscapeId, landscape ? "1" : "0");
        EXPECT_EQ(ScreenMetrics::instance().isLandscape(), landscape);
        // Turns the flag against the setting just written. In the first pass setting 24 is "1",
        // the flag then becomes false and setting 25 reads "false": it follows the flag and not
        // the earlier write.
        ScreenMetrics::instance().setLandscape(!landscape);
        QString fullScreen;
        ASSERT_TRUE(settings->value(fullScreenId, fullScreen));
        EXPECT_EQ(fullScreen, landscape ? "false" : "true") << landscape;
    }
    // The second pass leaves the flag at true, and the tests after this one share the same screen
    // metrics.
    ScreenMetrics::instance().setLandscape(false);
}

TEST(Launch, GestureRecognizersGetTheWindowsTouches)
{
    ASSERT_TRUE(app().launched);
    ui::View* root = app().delegate->viewController()->view();
    int taps = 0;
    auto tap = std::make_shared<ui::TapGestureRecognizer>([&taps](ui::GestureRecognizer&) { ++taps; });
    root->addGestureRecognizer(tap);
    // The point is the centre of the 768 by 1024 window, and the touch goes in through the window,
    // so it has to find its own way to the root view's recognizer.
    ui::InputDriver(*app().delegate->window()).tap(ui::Point(384, 512));
    EXPECT_EQ(taps, 1);
    // The root view outlives this test, while the recognizer's callback refers to the local
    // counter, so it must not stay attached.
    root->removeGestureRecognizer(tap.get());
}

TEST(Launch, PhotoAlbumIsThePicturesFolderOfTheDataRoot)
{
    ASSERT_TRUE(app().launched);
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::green);
    QString error;
    const QString path = ui::PhotoLibrary::shared().saveImage(image, &error);
    ASSERT_FALSE(path.isEmpty()) << error.toStdString();
    EXPECT_EQ(QFileInfo(path).absolutePath() + "/", QString::fromStdString(app().data.path()) + "Pictures/");
    EXPECT_EQ(ui::PhotoLibrary::shared().picturePaths(), QStringList { path });
    // The data root is shared and the list of pictures is compared as a whole, so a file left here
    // would break a repeated run in the same process.
    QFile::remove(path);
}

TEST(Launch, FaviconStoreIsSavedAndDestroyedOnTheEngineThread)
{
    ASSERT_TRUE(app().launched);
    const QString page = "http://www.shop.com/", icon = "http://www.shop.com/favicon.ico";
    onEngine([&] { ASSERT_TRUE(IconManager::instance().setIcon(page, icon, "icon bytes", true)); });
    // Called from the main thread. The store must be gone when this returns, because the next line
    // looks for it at once.
    app().services.destroyFaviconStore();
    EXPECT_FALSE(IconManager::existingInstance());
    // The unsaved icon reached the disk, and a new store finds it again.
    QString found;
    onEngine([&] { found = IconManager::instance().iconForUrl(page); });
    EXPECT_EQ(found, IconManager::iconPath(icon));
    EXPECT_TRUE(QFileInfo::exists(found));
}

} // namespace

TEST(Launch, TheFirstRunWritesThePreferenceDefaults)
{
    ASSERT_TRUE(app().launched);
    const ui::UserDefaults& defaults = ui::UserDefaults::standard();
    // The data root is a new temporary folder without earlier preferences, so this launch counts
    // as the first one and its defaults can be read here.
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("hasLaunched")));
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("PrereadMode")));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("DownloadTaskCount")), 3);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("LinkOpenPolicy")), 1);
}
