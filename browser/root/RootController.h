#pragma once
#include <QString>
#include <functional>

#include "browser/root/SwitcherView.h"
#include "browser/root/IRootController.h"
#include "services/startup/InitAgentDelegate.h"

class InitView;

// The root controller "Rezud": the start-up agent's delegate (splash, the
// main window once), the brightness overlay, full screen, the rotation lock,
// the thumbnails switcher and the fan-out of size changes.
class RootController : public IRootController, public InitAgentDelegate {
public:
    static constexpr double kChromeHeight = 79;

    RootController();
    ~RootController() override;

    // Registers the class under "Rezud" on the command bus.
    static void registerControllerClass();
    // The address the browser was started with; opened by showMainWindow.
    static void setLaunchUrl(const QString& url);
    static QString launchUrl();
    // A headless picture of the page has no user to step through the
    // first-launch guide: it is then not shown (and not marked as seen).
    static void setShowsGuide(bool shows);
    // Makes the switcher; none registered: a long press opens nothing.
    using SwitcherMaker = std::function<platform::RefPtr<SwitcherView>()>;
    static SwitcherMaker& switcherMaker();
    // The main window may be shown again (tests: one process, many launches).
    static void resetMainWindowShown();

    void handleMessage(const CommandMessage& message) override;

    // IRootController.
    bool canRotate() const override { return m_canRotate; }
    void setCanRotate(bool canRotate) override { m_canRotate = canRotate; }
    int availableOrientation() const override { return m_availableOrientation; }
    void setAvailableOrientation(int orientation) override { m_availableOrientation = orientation; }
    bool isFullScreen() const override { return m_fullScreen; }
    ui::View* brightnessView() const override { return m_brightnessView.get(); }
    void beginInitStep() override;

    // InitAgentDelegate.
    void openInitWindow() override;
    void showMainWindow() override;
    void initMainWindow() override { }
    void setReloadHomePage(bool) override { }
    void reloadHomeWindow() override { }
    void closeInitWindow(bool close) override;

    void createBrightnessView();
    SwitcherView* thumbnail() const { return m_thumbnail.get(); }
    InitView* initView() const { return m_initView.get(); }

private:
    void enterFullScreen();
    void exitFullScreen();
    void moveChrome(double dy);
    void showHidePanel(const CommandMessage& message);
    void sizeChanged() override;

    platform::RefPtr<SwitcherView> m_thumbnail;
    bool m_fullScreen = false;
    platform::RefPtr<ui::View> m_brightnessView;
    int m_availableOrientation = 0;
    bool m_canRotate = true;
    platform::RefPtr<InitView> m_initView;
};
