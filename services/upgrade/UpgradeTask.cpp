/*
 * Runs one upgrade request from the due test to the unpacked reply. send fills in the parameters,
 * packs them into the request body and creates a handler with the task as its client; the outcome
 * comes back through onResponse or onError, and both end in the service's taskFinished. The
 * service may take the task off its list there, so that call comes last.
 */
#include "services/upgrade/UpgradeTask.h"

#include "foundation/settings/CSettingManager.h"
#include "platform/core/Clock.h"
#include "services/envelope/MessagePacker.h"
#include "services/envelope/PackIdentityOf.h"
#include "services/mobile/MobileInfo.h"
#include "services/proto/UpgradeMessages.h"
#include "services/server/DataVersionSuffix.h"
#include "services/server/ServerHandler.h"
#include "services/upgrade/UpgradeService.h"
#include <cmath>

UpgradeTask::UpgradeTask(UpgradeService& service, int product, double lastCheckTime)
    : m_service(service)
    , m_lastCheckTime(lastCheckTime)
    , m_product(product)
{
}

UpgradeTask::~UpgradeTask()
{
    reset();
}

void UpgradeTask::reset()
{
    if (m_handler)
        m_handler->cancel();
    m_handler.reset();
    m_serverRequest.reset();
    m_reply.reset();
}

bool UpgradeTask::isDue(int cycleDays)
{
    if (!m_automatic)
        return true;
    if (!m_dueComputed) {
        // Whole seconds in either direction: with a cycle of 7 days the limit is 604800, so
        // 604799.9 is not yet due, while a clock set back by 7 days or more is.
        const double elapsed = std::trunc(std::fabs(platform::Clock::now() - m_lastCheckTime));
        m_dueCached = elapsed >= double(cycleDays) * 86400;
        m_dueComputed = true;
    }
    return m_dueCached;
}

void UpgradeTask::send()
{
    // Cancels a request still in flight, so the task never has two at once.
    reset();
    const QString address = m_service.upgradeUrl();
    if (address.isEmpty())
        return;
    m_serverRequest = std::make_unique<ServerRequest>();
    m_serverRequest->url = withDataVersion(address);
    UpgParam param;
    if (const CSettingManager* settings = CSettingManager::existingInstance())
        MessagePacker::fillPackInfo(param.pack_info, packIdentityOf(settings->identity()));
    else
        MessagePacker::fillPackInfo(param.pack_info, PackIdentity());
    if (const MobileInfo* mobile = MobileInfo::instance())
        MessagePacker::fillMobleInfo(*mobile, param.mobile_info);
    param.upd_type = m_automatic ? 1 : 0;
    param.target_prod = m_product;
    if (m_product == kBrowserProduct)
        param.target_product.assign("brisenda");
    m_serverRequest->body.clear();
    if (!MessagePacker::packUpgradeRequest(param, m_serverRequest->body)) {
        reset();
        return;
    }
    m_handler = std::make_unique<ServerHandler>(this);
    if (!m_handler->sendRequest())
        reset();
}

void UpgradeTask::onResponse(const QByteArray& body)
{
    // The handler calls its client last and the body is its local: it may go.
    m_handler.reset();
    if (!m_reply)
        m_reply = std::make_unique<UpgRet>();
    const bool ok = MessagePacker::unpackUpgradeReply(body, *m_reply);
    m_service.taskFinished(this, ok);
}

void UpgradeTask::onError(const ResourceError&)
{
    // Released first, so isSending is already false while the listener is told.
    m_handler.reset();
    m_service.taskFinished(this, false);
}
