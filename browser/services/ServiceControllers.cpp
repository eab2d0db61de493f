/*
 * Stores one factory per service name with the bus; a controller is constructed only when its
 * lambda is called, so nothing is built here.
 */
#include "browser/services/ServiceControllers.h"

#include "browser/services/StatsController.h"
#include "browser/services/UpgradeController.h"
#include "foundation/bus/GlobalController.h"

template<typename Controller>
void registerUnlessTaken(const char* name)
{
    // A class registered before (a test's stand-in) stays.
    const QString key = QString::fromLatin1(name);
    // Whoever registers first wins, so a replacement has to be registered before this runs.
    if (!GlobalController::hasControllerClass(key))
        GlobalController::registerControllerClass(key, [] { return platform::RefPtr<IVqController>(platform::makeRef<Controller>()); });
}

void registerServiceControllers()
{
    registerUnlessTaken<UpgradeController>("Upgrade");
    registerUnlessTaken<StatsController>("Stats");
}
