/*
 * Plugs the concrete page agents, the two controllers and the link opener into hooks that the page
 * classes expose, so those classes need not name them.
 */
#include "browser/agents/PageControllers.h"

#include "browser/addressbar/AddressbarController.h"
#include "browser/agents/SystemWebViewAgent.h"
#include "browser/agents/VqWebViewAgent.h"
#include "browser/pages/PageManageViewController.h"
#include "engine/page/SystemWebPage.h"
#include "platform/ui/Application.h"

void registerPageAgents()
{
    PageManager::agentMaker() = [](int tag, int viewType) -> AgentPtr {
        // A type other than 0 gets the own engine's agent, so an unexpected number still makes a
        // page.
        if (viewType == 0)
            return platform::makeRef<SystemWebViewAgent>(tag);
        return platform::makeRef<VqWebViewAgent>(tag);
    };
}

void registerPageControllers()
{
    registerPageAgents();
    PageManageViewController::registerControllerClass();
    AddressbarController::registerControllerClass();
    IWebViewAgent::externalOpener() = [](const QString& url) { ui::Application::shared().openURL(url); };
}
