/*
 * Builds the root view and starts the command bus on it when the view is first loaded, then links
 * system callbacks to that bus. The bus is also reachable as a global instance, which the
 * destructor takes down.
 */
#include "browser/startup/BrisendaViewController.h"

#include "foundation/bus/GlobalController.h"
#include "browser/root/BrowserBus.h"
#include "browser/root/VqViewController.h"
#include "browser/startup/VqRootView.h"
#include "platform/ui/Screen.h"

using platform::makeRef;

BrisendaViewController::BrisendaViewController() = default;

BrisendaViewController::~BrisendaViewController()
{
    // Another bus may have become the global instance; that one is left alone.
    if (GlobalController::instance() == m_globalController.get())
        GlobalController::destroyInstance();
}

void BrisendaViewController::loadView()
{
    // A repeated load reuses the same root view and does not start a second bus.
    if (!m_rootView) {
        m_rootView = makeRef<VqRootView>(ui::Screen::mainScreen().applicationFrame());
        m_globalController = BrowserBus::start(m_rootView.get());
    }
    setView(m_rootView);
}

bool BrisendaViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation)
{
    return shellAllowsOrientation(orientation);
}

void BrisendaViewController::didReceiveMemoryWarning()
{
    ui::ViewController::didReceiveMemoryWarning();
    if (GlobalController* bus = GlobalController::instance())
        bus->handleMessage(CommandMessage::make(QStringLiteral("Global.reduceMemory")));
}
