// RunLoop.h first: Qt's "forever" macro must not see it.
#include "platform/core/RunLoop.h"

#include "foundation/bus/GlobalController.h"

#include "foundation/thread/ReentryThreadHelper.h"
#include "foundation/thread/ShellThread.h"

#include <vector>


using platform::RefPtr;

namespace {
// Holds one reference of its own, so the bus lives until destroyInstance() and until the last
// other holder lets go.
RefPtr<GlobalController>& theInstance()
{
    static RefPtr<GlobalController> instance;
    return instance;
}

// A function-local static, built on first use, so parts may register from static initializers in
// any order.
std::map<QString, GlobalController::Factory>& factories()
{
    static std::map<QString, GlobalController::Factory> map;
    return map;
}
} // namespace

bool GlobalController::registerControllerClass(const QString& name, Factory factory)
{
    if (name.isEmpty() || !factory)
        return false;
    // Registering a name again replaces its factory; a controller already made by the old one
    // stays in its bus.
    factories()[name] = std::move(factory);
    return true;
}

void GlobalController::unregisterControllerClass(const QString& name) { factories().erase(name); }

bool GlobalController::hasControllerClass(const QString& name) { return factories().count(name) != 0; }

GlobalController* GlobalController::instance() { return theInstance().get(); }

void GlobalController::destroyInstance() { theInstance() = nullptr; }

RefPtr<GlobalController> GlobalController::initWithRootView(ui::View* rootView)
{
    RefPtr<GlobalController> bus(new GlobalController);
    bus->m_rootView = rootView;
    theInstance() = bus; // before any controller, so their constructors can use the bus
    return bus;
}

GlobalController::~GlobalController() = default;

// Returns the registered controller or makes one through its factory. A null result is not
// recorded, so the next call for that name tries the factory again. The new controller enters the
// registry only after its factory returns, so its constructor cannot yet find itself with
// getController().
RefPtr<IVqController> GlobalController::acquireController(const QString& name)
{
    if (auto found = getController(name))
        return found;
    auto it = factories().find(name);
    if (it == factories().end())
        return nullptr;
    RefPtr<IVqController> made = it->second();
    if (made)
        m_controllerDict[name] = made;
    return made;
}

RefPtr<IVqController> GlobalController::getController(const QString& name) const
{
    auto it = m_controllerDict.find(name);
    return it == m_controllerDict.end() ? nullptr : it->second;
}

void GlobalController::delayRemoveController(const QString& name)
{
    auto it = m_controllerDict.find(name);
    if (it == m_controllerDict.end())
        return;
    RefPtr<IVqController> keep = it->second;
    // From here the name is free: an acquire before the deferred release makes a second controller
    // while the old one is still alive.
    m_controllerDict.erase(it);
    // Released after the current event: the controller may be inside its own
    // handler, and that handler inside a re-entrant wait.
    platform::RunLoop::main().postDeferred([keep] { });
}

void GlobalController::handleMessage(const MessagePtr& message)
{
    if (!message)
        return;
    // A handler may acquire or remove controllers, which would upset a loop over the map itself.
    // The copied references also keep each one alive: a controller removed during delivery still
    // gets this message, one added does not.
    std::vector<RefPtr<IVqController>> snapshot;
    for (auto& [name, controller] : m_controllerDict)
        snapshot.push_back(controller);
    for (auto& controller : snapshot)
        controller->handleMessage(*message);
}

void GlobalController::handleMessage(const MessagePtr& message, const QString& target)
{
    if (!message)
        return;
    if (RefPtr<IVqController> controller = acquireController(target))
        controller->handleMessage(*message);
}

void GlobalController::runOnMain(std::function<void()> call)
{
    // Already on the main thread, the call runs inline and nothing has to wait.
    if (platform::RunLoop::main().isCurrent()) {
        call();
        return;
    }
    // The sender's own re-entrant wait: an engine thread that sends keeps
    // serving its inbox, so a handler may query the engine.
    ReentryThreadHelper::callAndWait(ShellThread::instance().reentryHelper(), std::move(call));
}

void GlobalController::sendMessage(const MessagePtr& message)
{
    // The reference keeps the bus alive until the delivery ends, even if destroyInstance() runs
    // meanwhile.
    RefPtr<GlobalController> self(this);
    runOnMain([self, message] { self->handleMessage(message); });
}

void GlobalController::sendMessage(const MessagePtr& message, const QString& target)
{
    RefPtr<IVqController> controller = acquireController(target);
    if (!controller || !message)
        return;
    runOnMain([controller, message] { controller->handleMessage(*message); });
}

void GlobalController::postMessage(const MessagePtr& message)
{
    RefPtr<GlobalController> self(this);
    // The receivers are chosen when the deferred call runs, so controllers registered after the
    // post are reached too.
    platform::RunLoop::main().postDeferred([self, message] { self->handleMessage(message); });
}

void GlobalController::postMessage(const MessagePtr& message, const QString& target)
{
    // Unlike the broadcast, the target is fixed at posting time: it gets the message even if it
    // has left the registry by then.
    RefPtr<IVqController> controller = acquireController(target);
    if (!controller || !message)
        return;
    platform::RunLoop::main().postDeferred([controller, message] { controller->handleMessage(*message); });
}
