#pragma once
#include <QString>
#include <functional>
#include <map>

#include "foundation/bus/IVqController.h"

// The command bus and the registry of named controllers. Every controller
// runs on the main thread; a message may be sent from another thread and then
// waits (re-entrantly) for the main thread. The bus knows no controller by
// name: it holds what the controllers' parts register at start, and makes a
// controller when it is first acquired.
class GlobalController : public platform::RefCounted {
public:
    // Makes a controller of one name; null when it cannot. Each part
    // registers the class it implements; false for an empty name or no factory.
    using Factory = std::function<platform::RefPtr<IVqController>()>;
    static bool registerControllerClass(const QString& name, Factory factory);
    static void unregisterControllerClass(const QString& name);
    static bool hasControllerClass(const QString& name);

    // The process-wide instance, recorded before any controller is made.
    static GlobalController* instance();
    // Builds the empty registry on the root view and records the instance.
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

    // Forgets the instance (tests).
    static void destroyInstance();

private:
    GlobalController() = default;
    void runOnMain(std::function<void()> call);

    platform::RefPtr<ui::View> m_rootView;
    std::map<QString, platform::RefPtr<IVqController>> m_controllerDict;
};
