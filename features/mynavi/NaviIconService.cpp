/*
 * Sends the icon addresses as one packed POST, gathers the reply in m_body and passes the unpacked
 * icons to the requester. After attach() the requester drives send() and cancel(). m_transaction
 * is the running request and the test for whether data still counts; once it ends, the transaction
 * moves to m_finished until the zero-delay timer releases it.
 */
#include "features/mynavi/NaviIconService.h"
#include "features/mynavi/NaviIconRequester.h"

#include "foundation/settings/CSettingManager.h"
#include "foundation/thread/CoreThreadContext.h"
#include "net/transaction/BaseTransaction.h"
#include "net/transaction/ResourceRequest.h"
#include "net/transaction/TransactionFactory.h"
#include "services/envelope/MessagePacker.h"
#include "services/envelope/PackIdentityOf.h"
#include "services/envelope/ReplyLimit.h"
#include "services/proto/NaviIconMessages.h"
#include "services/usdata/NaviIconAddress.h"

#include <QUrl>

NaviIconService::NaviIconService(NaviIconRequester& requester)
    : m_requester(requester)
    , m_releaseTimer(this, &NaviIconService::releaseFired)
{
}

NaviIconService::~NaviIconService()
{
    cancel();
    // cancel() leaves m_finished alone, so a transaction still waiting for the timer is released
    // here.
    releaseFired(nullptr);
}

void NaviIconService::attach()
{
    // Both functions capture this service and stay installed after its destructor, so it must
    // outlive the requester's last use of them, including the cancel() in the requester's own
    // destructor.
    m_requester.setSender([this](const QStringList& urls) { return send(urls); }, [this] { cancel(); });
}

bool NaviIconService::packRequest(const QStringList& urls, int side, QByteArray& out)
{
    NaviIconRequest request;
    PackIdentity identity;
    // Without settings the request is packed with a default identity.
    if (const CSettingManager* settings = CSettingManager::existingInstance())
        identity = packIdentityOf(settings->snapshot()->identity);
    MessagePacker::fillPackInfo(request.pack_info, identity);
    request.img_width = side;
    request.img_height = side;
    request.format.assign(QByteArrayLiteral("png"));
    for (const QString& url : urls)
        request.url.add()->assign(url.toUtf8());
    return MessagePacker::packNaviIconRequest(request, out);
}

bool NaviIconService::send(const QStringList& urls)
{
    // A call during a running request reports success but drops its addresses. Calls through
    // requestIcons() do not meet this, as it cancels the running request first.
    if (urls.isEmpty() || m_busy)
        return true;
    QByteArray packed;
    if (!packRequest(urls, NaviIconRequester::iconSize(CoreThreadContext::instance().shorterScreenSide()), packed))
        return false;
    const QUrl address(naviIconServerAddress(), QUrl::StrictMode);
    // An address without a scheme parses as relative and is refused before the request is counted.
    if (naviIconServerAddress().isEmpty() || !address.isValid() || address.isRelative())
        return false;
    // Counted before the transaction exists, so an attempt that fails to start counts too.
    m_requester.countSent();
    ResourceRequest request(address);
    request.setHttpMethod(QStringLiteral("POST"));
    request.setHttpHeaderField(QStringLiteral("Accept"),
        QStringLiteral("application/xml,application/xhtml+xml,text/html;q=0.9,text/plain;q=0.8,image/png,*/*;q=0.5"));
    request.setHttpHeaderField(QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream"));
    request.setHttpHeaderField(QStringLiteral("Content-Length"), QString::number(packed.size()));
    request.setHttpHeaderField(QStringLiteral("Connection"), QStringLiteral("close"));
    request.setHttpBody(packed);
    // The cookie store's text for the address goes with the request by the
    // transaction's own rule.
    BaseTransaction* transaction = createTransaction(request, this);
    if (!transaction)
        return false;
    m_transaction = transaction;
    m_body.clear();
    if (m_transaction->start() != 0) {
        std::exchange(m_transaction, nullptr)->release();
        return false;
    }
    m_busy = true;
    return true;
}

void NaviIconService::cancel()
{
    // The member is emptied before cancel() runs, so a callback from inside it finds no
    // transaction and cannot cause a second release.
    if (BaseTransaction* transaction = std::exchange(m_transaction, nullptr)) {
        transaction->cancel();
        transaction->release();
    }
    m_busy = false;
    m_body.clear();
}

void NaviIconService::didReceiveData(const char* bytes, int32_t length, int32_t)
{
    if (!m_transaction || length <= 0)
        return;
    // The sum is made in 64 bits so that it cannot overflow. A reply of exactly the limit is kept;
    // one byte more drops all of it, and releaseLater() empties m_transaction, so further data is
    // ignored.
    if (m_body.size() + int64_t(length) > serverReplyLimit()) {
        m_body.clear();
        m_busy = false;
        releaseLater();
        return;
    }
    m_body.append(bytes, length);
}

void NaviIconService::didFinishLoading()
{
    if (!m_transaction)
        return;
    if (!m_body.isEmpty())
        parseResponse();
    m_busy = false;
    releaseLater();
}

void NaviIconService::didFail(const ResourceError&)
{
    // What arrived before the failure is thrown away and not parsed.
    m_body.clear();
    m_busy = false;
    releaseLater();
}

void NaviIconService::releaseLater()
{
    // Released after the callback has returned.
    if (BaseTransaction* done = std::exchange(m_transaction, nullptr)) {
        // m_finished holds only one transaction, so one still waiting there is released before its
        // place is taken.
        if (m_finished)
            m_finished->release();
        m_finished = done;
        m_releaseTimer.startOneShot(0);
    }
}

void NaviIconService::releaseFired(Timer<NaviIconService>*)
{
    if (BaseTransaction* done = std::exchange(m_finished, nullptr))
        done->release();
}

void NaviIconService::parseResponse()
{
    NaviIconResponse response;
    const QByteArray body = std::move(m_body);
    m_body.clear();
    // A reply that does not unpack gives the requester nothing, and its icons stay uncached.
    if (!MessagePacker::unpackNaviIconReply(body, response))
        return;
    QList<QPair<QString, QByteArray>> icons;
    for (int i = 0; i < response.icons.size(); ++i) {
        const NaviIconData& icon = response.icons.get(i);
        icons.append({ QString::fromUtf8(icon.url.toByteArray()), icon.img_data.toByteArray() });
    }
    m_requester.iconsArrived(icons);
}
