/*
 * Brings the browser up in one pass through didFinishLaunching() and takes it down again in the
 * destructor. The launch goes from stores and image lookup through language, theme and engine to
 * the window and root view, and reports its progress to the launch services with stepDone().
 * Several steps rely on an earlier one, so the order is part of the behaviour. Background and
 * foreground events take two ways: a command on the bus for the controllers, then a call to the
 * launch services for the web views.
 */
#include "app/BrisendaAppDelegate.h"

#include "app/ILaunchServices.h"
#include "browser/root/AppChrome.h"
#include "foundation/bus/GlobalController.h"
#include "browser/agents/PageControllers.h"
#include "browser/root/ChromeControllers.h"
#include "browser/root/RootController.h"
#include "browserdata/settings/SettingActions.h"
#include "browser/startup/BrisendaViewController.h"
#include "browser/startup/RootViewController.h"
#include "foundation/files/AppFolders.h"
#include "foundation/languages/LanguageImpl.h"
#include "foundation/settings/CSettingManager.h"
#include "foundation/startup/WebCoreShell.h"
#include "foundation/themes/ThemeImpl.h"
#include "services/startup/InitAgent.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UserDefaults.h"
#include "platform/ui/WindowAdditions.h"
#include "platform/ui/controls/GestureDispatcher.h"
#include "platform/ui/controls/PhotoLibrary.h"

using platform::makeRef;

namespace {

// The settings screens' dimming and rotation lock, through the bus.
class BusSettingShell : public ISettingShell {
public:
    void setAppBrightness(float opacity) override
    {
        // Without a bus the request is dropped, not kept for later.
        if (GlobalController::instance())
            AppChrome::setAppBrightness(opacity);
    }
    void setCanRotate(bool canRotate) override
    {
        if (GlobalController::instance())
            AppChrome::setCanRotate(canRotate);
    }
};

// SettingActions is given this object's address, so it lives as long as the program; the delegate
// sets it during launch and clears it in its destructor.
BusSettingShell s_settingShell;

} // namespace

BrisendaAppDelegate::BrisendaAppDelegate(ILaunchServices& services)
    : m_services(services)
{
}

BrisendaAppDelegate::~BrisendaAppDelegate()
{
    // A delegate that never launched has set nothing up, so it must leave the shared services
    // alone.
    if (!m_launched)
        return;
    // The root is cleared only while it is still this delegate's controller; one set by somebody
    // else since then stays.
    if (rootViewController() == m_viewController.get())
        setRootViewController(nullptr);
    SettingActions::setShell(nullptr);
    // The pages go while the engine thread still answers their views.
    InitAgent::destroy();
    // The window was given the controller as its root, so it is released before the delegate's own
    // reference.
    m_window = nullptr;
    m_viewController = nullptr;
    if (webCoreShellStarted())
        shutdownWebCoreShell(m_services);
    destroyThemeService();
    destroyLanguageService();
    ui::ImageCache::clearCaches();
}

QString BrisendaAppDelegate::userDefaultsPath()
{
    // The relative path is appended without a separator, so dataRoot() has to end with a slash.
    return dataRoot() + QStringLiteral("Library/Preferences/UserDefaults.json");
}

// The first entry of the arguments becomes the launch URL; with an empty list value(0) gives an
// empty string, so no size check is needed.
bool BrisendaAppDelegate::didFinishLaunching(const QStringList& arguments)
{
    // Set before the first step, so that the destructor also cleans up after a launch that got
    // only part of the way.
    m_launched = true;
    // The platform's store of user-interface switches, before anything reads one.
    ui::UserDefaults::standard().setFile(userDefaultsPath());
    // Without the dispatcher the gesture recognisers never see a touch.
    ui::GestureDispatcher::install();
    ui::PhotoLibrary::shared().setFolder(picturesDirectory());

    ui::ImageCache::install();
    // The theme is asked when an image name is resolved, not here, which is why this can stand
    // before createThemeService().
    ui::Image::setNameResolver(
        [](const QString& name) { return bundlePath() + QLatin1Char('/') + ThemeImpl::image(name); });
    m_services.stepDone(StartupStep::ImageLoading);
    createLanguageService();
    m_services.stepDone(StartupStep::LanguageService);
    createThemeService();
    m_services.stepDone(StartupStep::ThemeService);

    startWebCoreShell(m_services);
    // Needs the theme service and the settings manager; if either were still missing here, it
    // would return silently and the saved theme would not be chosen.
    selectThemeFromSettings();
    m_services.stepDone(StartupStep::ThemeFromSettings);

    m_services.applyFirstLaunchDefaults();
    m_services.stepDone(StartupStep::FirstLaunchDefaults);

    m_window = makeRef<ui::WindowAdditions>(ui::Screen::mainScreen().bounds());
    m_services.stepDone(StartupStep::Window);
    registerPageControllers();
    registerChromeControllers();
    SettingActions::setShell(&s_settingShell);
    // Before the bus: building it may show the main window at once.
    RootController::setLaunchUrl(arguments.value(0));
    m_viewController = makeRef<BrisendaViewController>();
    setRootViewController(m_viewController.get());
    m_services.stepDone(StartupStep::RootViewController);
    // The pointer is needed below, but the call matters as much for its side effect, so it must
    // stay behind the registrations, the setting shell and the launch URL.
    ui::View* rootView = m_viewController->view(); // builds the command bus
    m_services.stepDone(StartupStep::GlobalController);
    m_services.setBubbleTipsParent(rootView);
    m_window->setRootViewController(m_viewController);
    m_window->makeKeyAndVisible();
    m_services.stepDone(StartupStep::KeyAndVisible);
    return true;
}

void BrisendaAppDelegate::selectThemeFromSettings()
{
    ThemeImpl* themes = ThemeImpl::instance();
    CSettingManager* settings = CSettingManager::existingInstance();
    if (!themes || !settings)
        return;
    const QString name = settings->values().ui.CurrentTheme;
    // A name that is no installed theme keeps the first one.
    if (!name.isEmpty())
        themes->selectThemeNamed(name.toUtf8());
}

// Each receiver gets a message of its own. Without a bus neither gets one, yet the callers still
// go on to their web view step.
void BrisendaAppDelegate::sendToRootAndStats(const QString& command)
{
    GlobalController* bus = GlobalController::instance();
    if (!bus)
        return;
    bus->sendMessage(CommandMessage::make(command), QStringLiteral("Rezud"));
    bus->sendMessage(CommandMessage::make(command), QStringLiteral("Stats"));
}

void BrisendaAppDelegate::didEnterBackground()
{
    sendToRootAndStats(QStringLiteral("Rezud.enterBack"));
    m_services.webViewsDidEnterBackground();
}

void BrisendaAppDelegate::willEnterForeground()
{
    sendToRootAndStats(QStringLiteral("Rezud.enterFore"));
    m_services.webViewsWillEnterForeground();
}

void BrisendaAppDelegate::didReceiveMemoryWarning()
{
    // Unlike the background and foreground events, a memory warning sends no command on the bus.
    m_services.webViewsDidReceiveMemoryWarning();
    ui::ImageCache::clearCaches();
}
