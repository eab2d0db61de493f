#include "browser/services/ServiceControllers.h"

#include "browser/services/UpgradeController.h"
#include "foundation/bus/GlobalController.h"

void registerServiceControllers()
{
    GlobalController::registerControllerClass(QStringLiteral("Upgrade"),
        [] { return platform::RefPtr<IVqController>(platform::makeRef<UpgradeController>()); });
}
