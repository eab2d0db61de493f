/*
 * Hands the process-wide feature objects to the interfaces that other layers reach them through.
 */
#include "features/PageFeatureSetup.h"

#include "features/ads/AdManager.h"
#include "features/appcenter/AppCenterModel.h"
#include "features/hometabs/HomeTabList.h"
#include "features/serverdata/PageFeatureServerData.h"
#include "hooks/elements/AdMarkers.h"

void installPageFeatures()
{
    // Registered by address, so it is static to outlive this call.
    static PageFeatureServerData serverData;
    setServerDataReceiver(&serverData);
    AdMarkers::setRequestBuilder(&AdManager::instance());
    AppCenterModel& apps = AppCenterModel::instance();
    // One model serves as both the app center and the app-id source.
    IAppCenter::setAppCenter(&apps);
    IAppIdSource::setSource(&apps);
    IHomeTabList::setList(&HomeTabList::instance());
}
