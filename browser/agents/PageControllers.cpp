#include "browser/agents/PageControllers.h"

#include "browser/addressbar/AddressbarController.h"
#include "browser/agents/VqWebViewAgent.h"
#include "browser/pages/PageManageViewController.h"

void registerPageControllers()
{
    VqWebViewAgent::registerPageAgents();
    PageManageViewController::registerControllerClass();
    AddressbarController::registerControllerClass();
}
