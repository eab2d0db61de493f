#pragma once
#include <QString>
#include <array>
#include <functional>
#include <map>

#include "foundation/bus/IRezudController.h"

// The command bus and the registry of named controllers. Every controller
// runs on the main thread; a message may be sent from another thread and then
// waits (re-entrantly) for the main thread.
class GlobalController : public platform::RefCounted {
public:
    // The controller table: the only names the registry can hold, in order.
    static constexpr std::array<const char*, 15> controllerNames {
        "Rezud", "PageTabBar", "Toolbar", "Addressbar", "Searchbar", "QuickPanel", "PageTurn", "PageManager",
        "BookmarkHistory", "Setting", "Education", "Upgrade", "Download", "Stats", "MyNavi",
    };
    // Makes a controller of one table name; null when it cannot. Each later
    // part registers the class it implements.
    using Factory = std::function<platform::RefPtr<IVqController>()>;
    static bool registerControllerClass(const QString& name, Factory factory);
    static void unregisterControllerClass(const QString& name);
    static bool hasControllerClass(const QString& name);

    // The process-wide instance, recorded before any controller is made.
    static GlobalController* instance();
    // Builds the registry and acquires the start-up controllers.
    static platform::RefPtr<GlobalController> initWithRootView(ui::View* rootView);
    ~GlobalController() override;

    ui::View* theView() const { return m_rootView.get(); }
    platform::RefPtr<IVqController> acquireController(const QString& name);
    platform::RefPtr<IVqController> getController(const QString& name) const;
    // Takes the controller out of the registry, alive until the current event ends.
    void delayRemoveController(const QString& name);

    // Every registered controller, at once on the calling thread.
    void handleMessage(const MessagePtr& message);
    void handleMessage(const MessagePtr& message, const QString& target);
    // On the main thread, waiting for the delivery.
    void sendMessage(const MessagePtr& message);
    void sendMessage(const MessagePtr& message, const QString& target);
    // Queued on the main run loop in posting order for its outermost turn, so
    // it runs after the current event; returns at once.
    void postMessage(const MessagePtr& message);
    void postMessage(const MessagePtr& message, const QString& target);

    // The Rezud controller's answers; rotation allowed and normal screen
    // while there is none.
    bool canRotate() const { return m_rezudController ? m_rezudController->canRotate() : true; }
    int availableOrientation() const { return m_rezudController ? m_rezudController->availableOrientation() : 0; }
    bool bFullScreen() const { return m_rezudController && m_rezudController->bFullScreen(); }
    // With NO also pins the current status-bar orientation and stores it
    // under "AvailableOrientation".
    void setCanRotate(bool canRotate);
    // The overlay's opacity: higher dims more.
    void setAppBrightness(float alpha);
    void bringBrightnessViewToFront();
    // The application frame from (0, 0), width and height swapped in landscape.
    ui::Rect appFrame() const;
    bool bPortrait() const;
    // The page area: the "PageManager" controller's view, null when there is none.
    ui::View* getPageBackgroundView() const;
    IRezudController* rezudController() const { return m_rezudController; }

    // Forgets the instance (tests).
    static void destroyInstance();

private:
    GlobalController() = default;
    void initMainController();
    void runOnMain(std::function<void()> call);

    platform::RefPtr<ui::View> m_rootView;
    std::map<QString, platform::RefPtr<IVqController>> m_controllerDict;
    IRezudController* m_rezudController = nullptr;
};
