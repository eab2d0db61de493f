#pragma once
#include "platform/core/RefPtr.h"
#include "platform/ui/Application.h"

class ILaunchServices;
class BrisendaViewController;

namespace ui {
class Window;
}

// The application delegate: brings the services, the engine side and the
// user interface up in a fixed order and turns the life-cycle events into
// command messages for the controllers and calls into the web view class.
class BrisendaAppDelegate : public ui::ApplicationDelegate {
public:
    explicit BrisendaAppDelegate(ILaunchServices& services);
    // Shuts the engine side down and drops the services and the image cache.
    ~BrisendaAppDelegate() override;

    bool didFinishLaunching(const QStringList& arguments) override;
    void didEnterBackground() override;
    void willEnterForeground() override;
    void didReceiveMemoryWarning() override;

    ui::Window* window() const { return m_window.get(); }
    BrisendaViewController* viewController() const { return m_viewController.get(); }

    // The user-defaults file under the data root.
    static QString userDefaultsPath();

private:
    void sendToRootAndStats(const QString& command);
    void selectThemeFromSettings();

    ILaunchServices& m_services;
    platform::RefPtr<ui::Window> m_window;
    platform::RefPtr<BrisendaViewController> m_viewController;
    bool m_launched = false;
};
