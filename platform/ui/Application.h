#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "platform/ui/Responder.h"
#include "platform/ui/Screen.h"

namespace ui {

class Event;
class Window;

// The application's life-cycle events, as the delegate receives them.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunching(const QStringList& arguments) { return true; }
    virtual void willResignActive() { }
    virtual void didBecomeActive() { }
    virtual void didEnterBackground() { }
    virtual void willEnterForeground() { }
    virtual void didReceiveMemoryWarning() { }
    virtual void willTerminate() { }
};

// Names of the notifications the application posts.
inline const char* const ApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline const char* const ApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline const char* const ApplicationDidReceiveMemoryWarningNotification = "UIApplicationDidReceiveMemoryWarningNotification";
inline const char* const ApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
// Posted by the window once the interface has turned (Window::rotateTo).
inline const char* const ApplicationDidChangeStatusBarOrientationNotification =
    "UIApplicationDidChangeStatusBarOrientationNotification";

// The one application object: its delegate, windows, status-bar orientation
// and the life-cycle events (sent by the presenter, the memory check and tests).
// Main thread only.
class Application : public Responder {
public:
    static Application& shared();

    ApplicationDelegate* delegate() const { return m_delegate; }
    void setDelegate(ApplicationDelegate* delegate) { m_delegate = delegate; }

    // Runs the delegate's launch; returns its answer.
    bool launch(const QStringList& arguments);
    void enterBackground();
    void enterForeground();
    // Also the test hook: every source of memory warnings comes through here.
    void receiveMemoryWarning();
    void terminate();
    bool isInBackground() const { return m_background; }
    bool isLaunched() const { return m_launched; }

    InterfaceOrientation statusBarOrientation() const { return m_orientation; }
    void setStatusBarOrientation(InterfaceOrientation orientation) { m_orientation = orientation; }

    // Hands an address to the system to open outside the browser (a store
    // link). The opener is replaceable (tests record); the default runs the
    // desktop's opener with the address as its one argument, never through a
    // shell, and only logs when there is no display.
    using UrlOpener = std::function<bool(const QString& url)>;
    bool openURL(const QString& url);
    // Null restores the default; returns the previous one.
    UrlOpener setUrlOpener(UrlOpener opener);

    // Touch events go to the windows of their touches.
    void sendEvent(Event& event);

    const std::vector<Window*>& windows() const { return m_windows; }
    void addWindow(Window* window);
    void removeWindow(Window* window);

    // Forgets delegate, windows and state (tests).
    void reset();

private:
    Application() = default;

    ApplicationDelegate* m_delegate = nullptr;
    std::vector<Window*> m_windows;
    InterfaceOrientation m_orientation = InterfaceOrientation::Portrait;
    bool m_background = false;
    bool m_launched = false;
    UrlOpener m_urlOpener;
};

} // namespace ui
