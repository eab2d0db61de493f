// RunLoop.h first: Qt's "forever" macro must not see it.
#include "platform/core/RunLoop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <memory>
#include <mutex>

#include "app/BrisendaAppDelegate.h"
#include "app/LaunchServices.h"
#include "browser/bus/GlobalController.h"
#include "browser/startup/BrisendaViewController.h"
#include "browser/startup/RootViewController.h"
#include "foundation/device/SystemDevice.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/VqFileUtil.h"
#include "foundation/languages/LanguageImpl.h"
#include "foundation/settings/CSettingManager.h"
#include "foundation/startup/WebCoreShell.h"
#include "foundation/thread/CoreThreadContext.h"
#include "foundation/thread/EngineCommandQueue.h"
#include "foundation/thread/EngineCommandTable.h"
#include "foundation/thread/ShellThread.h"
#include "foundation/themes/ThemeImpl.h"
#include "net/codec/ProtocolKeys.h"
#include "platform/core/ThreadUtil.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/Window.h"
#include "services/mobile/MobileInfo.h"
#include "tests/support/TempDir.h"

using platform::RefPtr;
using Strings = std::vector<std::string>;

namespace {

// The launch trace: steps from the main thread and command 0 from the engine thread.
std::mutex g_traceMutex;
Strings g_trace;
void note(const std::string& entry)
{
    std::lock_guard<std::mutex> lock(g_traceMutex);
    g_trace.push_back(entry);
}

// What command 0 saw on the engine thread.
struct CommandZero {
    bool onEngineThread = false;
    std::pair<int, int> screen;
    bool bridgeStored = true;
} g_commandZero;

void commandZeroStep()
{
    g_commandZero.onEngineThread = !platform::isMainThread();
    g_commandZero.screen = CoreThreadContext::instance().screenSize();
    g_commandZero.bridgeStored = CoreThreadContext::instance().shellThread() != nullptr;
    note("Command0");
}

// Command messages and web view calls, main thread only.
Strings g_messages;

struct Creation {
    bool settingsExisted = false;
    bool rootViewControllerStored = false;
} g_rezudCreation;

class Recorder : public IVqController {
public:
    explicit Recorder(std::string name) : m_name(std::move(name)) { }
    void handleMessage(const CommandMessage& m) override { g_messages.push_back(m_name + ":" + m.command().toStdString()); }

private:
    std::string m_name;
};

class TracingServices : public LaunchServices {
public:
    void stepDone(StartupStep step) override { note(startupStepName(step)); }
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
    ASSERT_TRUE(bytes.contains(from));
    bytes.replace(from, to);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The whole launch, once per process (the engine thread runs to process exit):
// a fresh data root, and a copy of the bundle with a second theme "Zeta" that
// the default settings name.
class LaunchedApp {
public:
    LaunchedApp()
    {
        setDataRoot(QString::fromStdString(data.path()));
        bundle = QString::fromStdString(bundleDir.path()) + "bundle";
        QDir().mkpath(bundle);
        EXPECT_TRUE(copyFile(QStringLiteral(BRISENDA_SOURCE_DIR "/res"), bundle + "/res"));
        QFile info(bundle + "/res/Themes/Zeta/info.xml");
        QDir().mkpath(bundle + "/res/Themes/Zeta");
        EXPECT_TRUE(info.open(QIODevice::WriteOnly));
        info.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Skin name=\"Zeta\"/>\n");
        info.close();
        writePng(bundle + "/res/Themes/Zeta/Images/probe.png", Qt::red);
        writePng(bundle + "/res/Themes/Common/Images/common.png", Qt::blue);
        replaceInFile(bundle + "/res/Brisenda/setting/defsetting.ini", "CurrentTheme=classic", "CurrentTheme=Zeta");
        setBundlePath(bundle);
        SystemDevice::instance().setBundlePath(bundle);

        for (const char* name : { "Rezud", "Stats" }) {
            std::string n = name;
            GlobalController::registerControllerClass(name, [n] {
                note(n + " made");
                if (n == "Rezud")
                    g_rezudCreation = { CSettingManager::existingInstance() != nullptr, rootViewController() != nullptr };
                return RefPtr<IVqController>(new Recorder(n));
            });
        }
        EngineCommandQueue::addStartStep(commandZeroStep);

        delegate = std::make_unique<BrisendaAppDelegate>(services);
        ui::Application::shared().setDelegate(delegate.get());
        launched = ui::Application::shared().launch({});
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
    static LaunchedApp* launched = new LaunchedApp; // never destroyed, like the engine thread
    return *launched;
}

TEST(Launch, RunsEveryStepInOrder)
{
    ASSERT_TRUE(app().launched);
    std::lock_guard<std::mutex> lock(g_traceMutex);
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
    EXPECT_TRUE(g_rezudCreation.settingsExisted);
    EXPECT_TRUE(g_rezudCreation.rootViewControllerStored);
}

TEST(Launch, EngineSideIsSetUp)
{
    ASSERT_TRUE(app().launched);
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

TEST(Launch, WindowShowsTheRootViewControllerAndItsBus)
{
    ASSERT_TRUE(app().launched);
    BrisendaAppDelegate& delegate = *app().delegate;
    ASSERT_TRUE(delegate.window());
    EXPECT_EQ(ui::Window::keyWindow(), delegate.window());
    EXPECT_EQ(delegate.window()->frame(), ui::Rect(0, 0, 768, 1024));
    EXPECT_EQ(rootViewController(), delegate.viewController());
    EXPECT_EQ(delegate.window()->rootViewController(), delegate.viewController());
    ASSERT_TRUE(GlobalController::instance());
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
        RefPtr<ui::Image> image = ui::Image::imageNamed(c.name);
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->qimage().pixel(1, 1), c.pixel) << c.name;
        // Loaded through the image cache.
        ASSERT_TRUE(ui::ImageCache::instance());
        EXPECT_TRUE(ui::ImageCache::instance()->contains(app().bundle + c.path)) << c.name;
    }
}

TEST(Launch, BackgroundAndForegroundSendExactlyTheseMessages)
{
    ASSERT_TRUE(app().launched);
    ui::Application& application = ui::Application::shared();
    g_messages.clear();
    application.enterBackground();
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
    for (bool imageLoaded : { true, false }) {
        if (imageLoaded)
            ASSERT_TRUE(ui::Image::imageNamed("probe.png"));
        else
            ui::ImageCache::clearCaches();
        g_messages.clear();
        ui::Application::shared().receiveMemoryWarning();
        EXPECT_FALSE(ui::ImageCache::instance()) << imageLoaded;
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

} // namespace
