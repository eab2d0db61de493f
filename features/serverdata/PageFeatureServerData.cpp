/*
 * Sorts incoming server data by its kind number and passes each item on to the object that keeps
 * it. Depending on the kind, the payload is the typed message or the name string itself. A payload
 * that does not fit its kind is dropped silently, so earlier values stay in force.
 */
#include "features/serverdata/PageFeatureServerData.h"

#include "features/ads/AdManager.h"
#include "features/appcenter/AppCenterModel.h"
#include "features/localpages/LocalPageStore.h"
#include "features/serverdata/ServerDataValues.h"
#include "hooks/elements/AdMarkers.h"
#include "net/params/VqPageBusinessManager.h"
#include "platform/core/ThreadChecks.h"
#include "services/proto/ResourceMessages.h"

namespace {

// Gives null for a null message as well as for one of another type, so one test covers both. The
// pointer is borrowed: the message is destroyed when dispatchServerData returns.
template<typename T>
const T* as(const std::unique_ptr<Message>& message)
{
    return dynamic_cast<const T*>(message.get());
}

} // namespace

void PageFeatureServerData::dispatchServerData(int kind, const QString& name, std::unique_ptr<Message> message)
{
    platform::assertEngineThread();
    switch (kind) {
    case 0:
        if (!name.isEmpty())
            ServerDataValues::setAppCenterAddress(name);
        break;
    case 1:
        if (const auto* reply = as<ResAppStore>(message))
            AppCenterModel::instance().mergeFullList(*reply);
        break;
    case 2:
        if (const auto* counts = as<UnMessages>(message))
            AppCenterModel::instance().applyMessageCounts(*counts);
        break;
    case 3:
        if (const auto* ads = as<sl>(message))
            AdManager::instance().setAdMessage(name, *ads);
        break;
    case 4:
        if (name.startsWith(QLatin1String("sl_ad_")))
            AdManager::instance().removeAd(name);
        break;
    case 5:
        if (!name.isEmpty())
            ServerDataValues::setAdServerPrefix(name);
        break;
    case 6: {
        bool ok = false;
        // The number travels as text in the name: " 12 " sets 12, while "" or "12a" fails to parse
        // and leaves the limit as it was.
        const int limit = name.trimmed().toInt(&ok);
        if (ok)
            AdMarkers::setFrameLimit(limit);
        break;
    }
    case 7:
        if (const auto* params = as<PubParamData>(message))
            addPubParamMessage(VqPageBusinessManager::instance(), *params);
        break;
    default:
        break;
    }
}

void PageFeatureServerData::cacheLocalPage(const QString& key, const Xhtml2& page)
{
    LocalPageStore::instance().cachedPage(key, page);
}
