/*
 * Packs a request about one app into body, sets url and starts the post handler, then turns the
 * raw reply into a ResAppStore for the client. A reply that does not unpack leads to neither
 * onAppData nor onAppError, so a client cannot count on one callback per request.
 */
#include "features/appcenter/AppCenterService.h"

#include "foundation/settings/CSettingManager.h"
#include "services/envelope/MessagePacker.h"
#include "services/envelope/PackIdentityOf.h"
#include "services/mobile/MobileInfo.h"
#include "services/proto/ResourceMessages.h"

AppCenterService::AppCenterService(IAppDataClient* client)
    : m_client(client)
    , m_handler(this)
{
}

bool AppCenterService::request(const QString& appId, const QString& address)
{
    body.clear();
    if (!buildRequestBody(appId) || address.isEmpty())
        return false;
    url = address;
    m_handler.start();
    return true;
}

bool AppCenterService::buildRequestBody(const QString& appId)
{
    ReqAppStore message;
    PackIdentity identity;
    // Without settings the default identity is packed, and without mobile info that part is not
    // filled; neither stops the request.
    if (const CSettingManager* settings = CSettingManager::existingInstance())
        identity = packIdentityOf(settings->snapshot()->identity);
    MessagePacker::fillPackInfo(message.pack_info, identity);
    if (const MobileInfo* mobile = MobileInfo::instance())
        MessagePacker::fillMobleInfo(*mobile, message.mobile_info);
    message.app_id.assign(appId.toUtf8());
    return MessagePacker::packAppStoreRequest(message, body);
}

void AppCenterService::onData(const QByteArray& reply)
{
    ResAppStore message;
    if (!MessagePacker::unpackAppStoreReply(reply, message))
        return;
    if (m_client)
        m_client->onAppData(message);
}

void AppCenterService::onError(int code)
{
    if (m_client)
        m_client->onAppError(code);
}
