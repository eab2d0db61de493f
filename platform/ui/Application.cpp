/*
 * Turns life-cycle calls into delegate calls and posted notifications, hands addresses to an
 * external opener and routes touch events to windows. The background flag pairs the enter calls,
 * so a repeated one sends nothing. The delegate and the windows are held as raw pointers that are
 * never deleted here, so their owners must withdraw them before destroying them.
 */
#include "platform/ui/Application.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QtGlobal>
#include <algorithm>

#include "platform/ui/Event.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/UserDefaults.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {

Application& Application::shared()
{
    // Held once so that no RefPtr can ever free the one instance.
    static Application* app = [] {
        auto* a = new Application;
        a->ref();
        return a;
    }();
    return *app;
}

namespace {

bool openWithDesktop(const QString& url)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    const QString platform = QGuiApplication::platformName();
    if (opener.isEmpty() || platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        qInfo("openURL (no desktop): %s", qPrintable(url));
        return false;
    }
    // True means that the opener process was started, not that it managed to open the address.
    return QProcess::startDetached(opener, QStringList { url });
}

} // namespace

bool Application::openURL(const QString& url)
{
    if (url.isEmpty())
        return false;
    return m_urlOpener ? m_urlOpener(url) : openWithDesktop(url);
}

Application::UrlOpener Application::setUrlOpener(UrlOpener opener)
{
    UrlOpener previous = std::move(m_urlOpener);
    m_urlOpener = std::move(opener);
    return previous;
}

bool Application::launch(const QStringList& arguments)
{
    // Set before the delegate runs, so isLaunched() is already true inside didFinishLaunching().
    // It stays true, and didBecomeActive() still follows, when the delegate answers false.
    m_launched = true;
    bool ok = m_delegate ? m_delegate->didFinishLaunching(arguments) : true;
    if (m_delegate)
        m_delegate->didBecomeActive();
    return ok;
}

void Application::enterBackground()
{
    if (m_background)
        return;
    // The flag changes before any handler runs, so handlers see the new state and a nested call
    // returns at once.
    m_background = true;
    if (m_delegate) {
        m_delegate->willResignActive();
        m_delegate->didEnterBackground();
    }
    NotificationCenter::defaultCenter().post(ApplicationDidEnterBackgroundNotification);
}

void Application::enterForeground()
{
    if (!m_background)
        return;
    m_background = false;
    if (m_delegate)
        m_delegate->willEnterForeground();
    // Observers hear of the return between the two delegate calls, so didBecomeActive() comes
    // after their handlers have run.
    NotificationCenter::defaultCenter().post(ApplicationWillEnterForegroundNotification);
    if (m_delegate)
        m_delegate->didBecomeActive();
}

namespace {
// Warns the controller and then the chain of modal controllers reached from it. A null controller
// ends the walk, so a window without a root controller is passed over.
void warnControllers(ViewController* controller)
{
    for (ViewController* c = controller; c; c = c->modalViewController()) {
        RefPtr<ViewController> keep(c);
        c->didReceiveMemoryWarning();
    }
}
} // namespace

void Application::receiveMemoryWarning()
{
    if (m_delegate)
        m_delegate->didReceiveMemoryWarning();
    NotificationCenter::defaultCenter().post(ApplicationDidReceiveMemoryWarningNotification);
    // Iterates over a copy because a handler may add or remove windows, which would invalidate
    // iterators into m_windows.
    std::vector<Window*> windows = m_windows;
    for (Window* w : windows)
        warnControllers(w->rootViewController());
}

void Application::terminate()
{
    if (m_delegate)
        m_delegate->willTerminate();
    NotificationCenter::defaultCenter().post(ApplicationWillTerminateNotification);
    // What the handlers set last goes to disk with the rest.
    UserDefaults::standard().synchronize();
}

void Application::sendEvent(Event& event)
{
    // Windows are collected without duplicates first, because each receives the whole event: two
    // touches in one window and a third in another give two sends, not three. Touches without a
    // window add nothing.
    std::vector<Window*> windows;
    for (Touch* t : event.allTouches()) {
        if (t->window() && std::find(windows.begin(), windows.end(), t->window()) == windows.end())
            windows.push_back(t->window());
    }
    for (Window* w : windows)
        w->sendEvent(event);
}

void Application::addWindow(Window* window)
{
    // Adding a window again keeps its single entry and its place in the order.
    if (std::find(m_windows.begin(), m_windows.end(), window) == m_windows.end())
        m_windows.push_back(window);
}

void Application::removeWindow(Window* window)
{
    m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), window), m_windows.end());
}

void Application::reset()
{
    // The URL opener is not reset here; passing null to setUrlOpener() restores the default.
    m_delegate = nullptr;
    m_windows.clear();
    m_orientation = InterfaceOrientation::Portrait;
    m_background = false;
    m_launched = false;
}

} // namespace ui
