/*
 * Runs the window from launch onwards as the start-up agent's delegate and as a receiver of bus
 * messages. The agent's callbacks put up the splash, take it down and show the main window, which
 * broadcasts "Global.launch" before it opens pages. After that handleMessage leads to full screen,
 * the switcher or the size fan-out. The launch address, the guide switch, the switcher maker and
 * the pending flag belong to the process and not to one controller, so they can be set before the
 * bus has made it.
 */
#include "browser/root/RootController.h"

#include "browser/data/ISettingAgent.h"
#include "browser/pages/PageManager.h"
#include "browser/root/AppChrome.h"
#include "foundation/bus/GlobalController.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/UserDefaults.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/LongPressGestureRecognizer.h"
#include "services/startup/InitAgent.h"
#include "services/startup/InitView.h"
#include "webview/view/VqWebView.h"

using platform::RefPtr;

namespace {

// A function-local static is built on first use, so the address can be stored at any point of
// start-up.
QString& theLaunchUrl()
{
    static QString url;
    return url;
}

// True at load; the main window is shown once in the life of the process.
bool s_mainWindowPending = true;

GlobalController* bus() { return GlobalController::instance(); }

void send(const QString& command, const QString& target)
{
    bus()->sendMessage(CommandMessage::make(command), target);
}

// "Any.showHidePanel" {showOrHide: YES} to one panel's controller.
void showPanel(const QString& target)
{
    auto message = CommandMessage::make(QStringLiteral("Any.showHidePanel"));
    message->set(QStringLiteral("showOrHide"), true);
    bus()->sendMessage(message, target);
}

} // namespace

RootController::RootController() = default;

RootController::~RootController()
{
    // The views are taken out of their parents here because dropping the member reference alone
    // does not detach them.
    if (m_thumbnail)
        m_thumbnail->removeFromSuperview();
    if (m_brightnessView)
        m_brightnessView->removeFromSuperview();
    // The deferred createBrightnessView call captures this and must not run after destruction.
    platform::RunLoop::main().cancelPerforms(this);
}

void RootController::registerControllerClass()
{
    GlobalController::registerControllerClass(QStringLiteral("Rezud"),
        [] { return RefPtr<IVqController>(new RootController()); });
}

void RootController::setLaunchUrl(const QString& url) { theLaunchUrl() = url; }

namespace {
bool& showsGuide()
{
    static bool shows = true;
    return shows;
}
} // namespace

void RootController::setShowsGuide(bool shows) { showsGuide() = shows; }

QString RootController::launchUrl() { return theLaunchUrl(); }

RootController::SwitcherMaker& RootController::switcherMaker()
{
    static SwitcherMaker maker;
    return maker;
}

void RootController::resetMainWindowShown() { s_mainWindowPending = true; }

void RootController::beginInitStep()
{
    // From here on the agent drives the launch through the openInitWindow, showMainWindow and
    // closeInitWindow callbacks.
    InitAgent::standardInitAgent()->setDelegate(this);
}

void RootController::openInitWindow()
{
    m_initView = platform::makeRef<InitView>();
    if (bus() && bus()->theView())
        bus()->theView()->addSubview(m_initView);
}

void RootController::closeInitWindow(bool close)
{
    // Does nothing for false or when no splash is up, so a second close is harmless.
    if (!close || !m_initView)
        return;
    m_initView->stopAnimation();
    m_initView->removeFromSuperview();
    m_initView = nullptr;
}

void RootController::showMainWindow()
{
    if (!s_mainWindowPending)
        return;
    // Cleared before the launch message goes out, so a call made while that message is being
    // handled returns at once.
    s_mainWindowPending = false;
    GlobalController* global = bus();
    if (!global)
        return;
    // Goes out before any page is opened, because controllers set themselves up on it; the search
    // bar, for one, builds its views then.
    global->handleMessage(CommandMessage::make(QStringLiteral("Global.launch")));
    if (PageManager* pages = PageManager::current()) {
        const QString url = theLaunchUrl();
        if (!pages->restoreLastPages()) {
            // The launch address takes the start page's place.
            if (url.isEmpty())
                pages->openHomePage();
            else
                pages->openUrl(url);
        } else if (!url.isEmpty()) {
            // Restored pages are kept, and the launch address becomes one more page beside them.
            pages->addNewPageWithUrl(url, -1, false, 0);
        }
    }
    send(QStringLiteral("Upgrade.Auto"), QStringLiteral("Upgrade"));
    if (showsGuide())
        showPanel(QStringLiteral("Education"));
}

// Covers the key window with a black view whose alpha is the stored "Brightness". Returns without
// a key window, and keeps an existing overlay rather than stacking a second one, which would dim
// twice.
void RootController::createBrightnessView()
{
    ui::Window* window = ui::Window::keyWindow();
    if (!window || m_brightnessView)
        return;
    m_brightnessView = platform::makeRef<ui::View>(window->bounds());
    m_brightnessView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_brightnessView->setBackgroundColor(ui::blackColor());
    // The overlay lies over the whole window; if it took touches, nothing beneath it could be
    // used.
    m_brightnessView->setUserInteractionEnabled(false);
    m_brightnessView->setAlpha(ui::UserDefaults::standard().doubleForKey(QStringLiteral("Brightness")));
    window->addSubview(m_brightnessView);
}

void RootController::handleMessage(const CommandMessage& message)
{
    const QString command = message.command();
    if (command == QLatin1String("Global.launch")) {
        // A launch starts on the normal screen, so the stored flag is brought in line with
        // m_fullScreen, which starts false.
        ISettingAgent::standard().setBoolForKey(false, QStringLiteral("FullScreen"));
        // The zero delay puts the work on the run loop instead of inside this message; the
        // destructor cancels it by the same target.
        platform::RunLoop::main().performAfter(this, "createBrightnessView", 0, [this] { createBrightnessView(); });
    } else if (command == QLatin1String("Rezud.fullScreen")) {
        enterFullScreen();
    } else if (command == QLatin1String("Rezud.normalScreen")) {
        exitFullScreen();
    } else if (command == QLatin1String("Any.showHidePanel")) {
        showHidePanel(message);
    } else if (command == QLatin1String("Rezud.sizeChanged")) {
        sizeChanged();
    }
    // "Rezud.enterBack" and "Rezud.enterFore": the statistics controller's.
}

void RootController::moveChrome(double dy)
{
    ui::View::beginAnimations(QString());
    ui::View::setAnimationDuration(0.3);
    for (const char* name : { "PageTabBar", "Toolbar" }) {
        RefPtr<IVqController> controller = bus()->getController(QLatin1String(name));
        if (ui::View* view = controller ? controller->theView() : nullptr) {
            ui::Rect frame = view->frame();
            frame.translate(0, dy);
            view->setFrame(frame);
        }
    }
    RefPtr<IVqController> pages = bus()->getController(QStringLiteral("PageManager"));
    if (ui::View* view = pages ? pages->theView() : nullptr) {
        ui::Rect frame = view->frame();
        frame.setTop(frame.top() + dy); // moves the top edge only: the height grows as the area rises
        view->setFrame(frame);
    }
    ui::View::commitAnimations();
}

void RootController::enterFullScreen()
{
    m_fullScreen = true;
    moveChrome(-kChromeHeight);
    // The address bar is not in moveChrome's list; it changes its own layout through this call.
    if (RefPtr<IVqController> address = bus()->getController(QStringLiteral("Addressbar")))
        address->enterFullScreen();
    ISettingAgent::standard().setBoolForKey(true, QStringLiteral("FullScreen"));
}

void RootController::exitFullScreen()
{
    m_fullScreen = false;
    moveChrome(kChromeHeight);
    if (RefPtr<IVqController> address = bus()->getController(QStringLiteral("Addressbar")))
        address->exitFullScreen();
    ISettingAgent::standard().setBoolForKey(false, QStringLiteral("FullScreen"));
}

// Opens the switcher for a long press and closes it when it asks for that itself. A message
// without "showOrHide" counts as a request to close.
void RootController::showHidePanel(const CommandMessage& message)
{
    const bool show = message.get<bool>(QStringLiteral("showOrHide"), false);
    if (show) {
        auto* recognizer = message.get<ui::GestureRecognizer*>(QStringLiteral("para"), nullptr);
        // The cast of a null pointer is null, so a message without a recognizer opens nothing, as
        // does a second press while a switcher is up.
        if (!dynamic_cast<ui::LongPressGestureRecognizer*>(recognizer) || m_thumbnail)
            return;
        // The switcher's folder registers its maker; until then nothing opens.
        if (!switcherMaker())
            return;
        m_thumbnail = switcherMaker()();
        if (m_thumbnail && bus()->theView())
            bus()->theView()->addSubview(m_thumbnail);
        return;
    }
    // The switcher asks to go with itself (a ui::View*) as "para".
    auto* view = message.get<ui::View*>(QStringLiteral("para"), nullptr);
    // The pointer has to be the open switcher's own, so a request naming another view leaves it in
    // place.
    if (!m_thumbnail || !view || view != m_thumbnail.get())
        return;
    m_thumbnail->removeFromSuperview();
    m_thumbnail = nullptr;
}

// Passes a new window size to the switcher and the splash, if present, then to three controllers
// and the web views, and last stores whether the window is now landscape.
void RootController::sizeChanged()
{
    if (m_thumbnail)
        m_thumbnail->sizeChanged();
    if (m_initView)
        m_initView->sizeChanged();
    for (const char* name : { "Addressbar", "Searchbar", "Setting" }) {
        if (RefPtr<IVqController> controller = bus()->getController(QLatin1String(name)))
            controller->sizeChanged();
    }
    VqWebView::switchOrientation();
    ISettingAgent::standard().setBoolForKey(!AppChrome::inPortrait(), QStringLiteral("LandscapeScreen"));
}
