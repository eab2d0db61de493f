#include "services/safety/URLSafeHandler.h"

#include "foundation/settings/CSettingManager.h"
#include "foundation/settings/SettingsSnapshot.h"
#include "services/envelope/PackIdentityOf.h"
#include "services/proto/SafeMessages.h"
#include "services/safety/SafeTransaction.h"
#include "services/safety/URLSafeClient.h"
#include "services/safety/URLSafeManager.h"
#include <QUrl>

namespace {

// The reply names the host it rates; it counts only for the asked host or a
// parent domain of it, so no server (nor anyone on a plain-HTTP path) can set
// the level of other hosts, and only as a name the cache file can hold.
bool mayKeyAnswer(const QString& named, const QString& asked)
{
    if (named.isEmpty() || named.contains(QLatin1Char('`')) || named.contains(QLatin1Char('\r'))
        || named.contains(QLatin1Char('\n')))
        return false;
    return asked == named || asked.endsWith(QLatin1Char('.') + named);
}

} // namespace

URLSafeHandler::URLSafeHandler(URLSafeManager& manager, const QString& url, URLSafeClient* client)
    : m_manager(manager)
    , m_host(URLSafeManager::hostOf(QUrl(url)))
    , m_pageUrl(url)
    , m_client(client)
{
}

URLSafeHandler::~URLSafeHandler()
{
    m_transaction.reset();
    m_response.reset();
}

bool URLSafeHandler::start()
{
    const QString address = URLSafeManager::serverAddress();
    if (!m_client || URLSafeManager::failureCount() > 2 || address.isEmpty())
        return false;
    URLSafeRequest request;
    request.serverAddress = address;
    PackIdentity identity;
    if (const CSettingManager* settings = CSettingManager::existingInstance())
        identity = packIdentityOf(settings->snapshot()->identity);
    MessagePacker::fillPackInfo(request.pack_info, identity);
    request.caller.assign("vqm-ios");
    request.request_type = 0;
    request.language = 0;
    request.web_url.assign(m_pageUrl.toUtf8());
    m_transaction.reset();
    m_transaction = SafeTransaction::create(this);
    return m_transaction->send(request);
}

VqSafeMessage* URLSafeHandler::responseMessage()
{
    if (!m_response)
        m_response = std::make_unique<URLSafeResponse>();
    return m_response.get();
}

void URLSafeHandler::onResponse()
{
    int level = URLSafeManager::kUnanswered;
    if (m_response->scan_result != 0)
        level = m_response->scan_result;
    else if (m_response->special == 2)
        level = 0;
    const QString named = QString::fromUtf8(m_response->web_url.toByteArray()).toLower();
    m_serverHost = mayKeyAnswer(named, m_host) ? named : QString();
    URLSafeManager::setFailureCount(0);
    report(level, true);
}

void URLSafeHandler::onFailure(const ResourceError&)
{
    URLSafeManager::setFailureCount(URLSafeManager::failureCount() + 1);
    // Not stored: one outage must not stop the host's checks for a week.
    report(URLSafeManager::kUnanswered, false);
}

void URLSafeHandler::report(int level, bool store)
{
    const QString key = m_serverHost.isEmpty() ? m_host : m_serverHost;
    if (store)
        m_manager.store(key, level);
    if (m_client)
        m_client->onResult(key, level);
}
