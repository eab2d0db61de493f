#include "net/transaction/ResourceHandle.h"
#include "net/transaction/AppIdPost.h"
#include "net/transaction/DataLoadHandler.h"
#include "net/transaction/ExtPrefixTable.h"
#include "net/transaction/IProxyRoute.h"
#include "net/transaction/RequestingDocuments.h"
#include "foundation/settings/CSettingManager.h"
#include "net/cookie/CookieStore.h"
#include "net/params/VqPageBusinessManager.h"
#include "platform/core/ThreadChecks.h"

ResourceHandle::ResourceHandle(const ResourceRequest& request, ResourceHandleClient* client)
    : m_request(request)
    , m_client(client)
{
}

ResourceHandle::~ResourceHandle()
{
    if (m_proxyRoute)
        m_proxyRoute->cancelLoad(this);
}

bool ResourceHandle::start(FrameNetworkingContextVq* context)
{
    platform::assertEngineThread();
    QObject* frame = context ? context->frame() : nullptr;
    takeExtPrefix(frame);
    // The prefix reaches the table only for links the link hooks judged.
    if (AppIdPost::isAppIdPrefix(m_extPrefix))
        AppIdPost::apply(m_request);
    const QUrl asked = m_request.url();
    rewriteCommandUrl();
    // A page's own request for an app-id address posts the ids only for the
    // system's own pages and the maker's.
    if (m_appIdAddress && isTrustedRequester(frame))
        AppIdPost::apply(m_request);
    // The engine judged the address it asked for, not what a rewrite made of
    // it: a target off the web is for the system's own pages only ("ext:"
    // targets meet the ext transaction's own checks).
    const QUrl target = m_request.url();
    if (target != asked && !isWebAddress(target) && target.scheme().compare(QLatin1String("ext"), Qt::CaseInsensitive) != 0
        && !isInternalRequester(frame))
        m_refused = true;
    appendVqParameters();

    IProxyRoute* route = IProxyRoute::current();
    if (!m_refused && route && route->takesLoad(*this, frame)) {
        m_proxyRoute = route;
        return route->load(this, frame);
    }
    return startDirect(frame);
}

bool ResourceHandle::startDirect(QObject* frame)
{
    m_dataLoadHandler = std::make_unique<DataLoadHandler>(this);
    m_dataLoadHandler->setFrame(frame);
    return m_dataLoadHandler->start() == 0;
}

bool ResourceHandle::isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

void ResourceHandle::cancel()
{
    if (m_proxyRoute)
        m_proxyRoute->cancelLoad(this);
    if (m_dataLoadHandler)
        m_dataLoadHandler->cancelTransaction();
}

void ResourceHandle::takeExtPrefix(QObject* frame)
{
    // A page's own "Ext-Prefix" header is never trusted nor sent on.
    m_request.removeHttpHeaderField(QStringLiteral("Ext-Prefix"));
    m_extPrefix = ExtPrefixTable::instance().take(frame, m_request.urlText());
}

void ResourceHandle::rewriteCommandUrl()
{
    // The command tables are written on the main thread: read them only
    // through the published snapshot.
    const CSettingManager* settings = CSettingManager::existingInstance();
    const std::shared_ptr<const SettingsSnapshot> snapshot = settings ? settings->snapshot() : nullptr;

    // The address parser encodes "|", which these addresses use as a separator.
    QString u = m_request.urlText().replace(QLatin1String("%7C"), QLatin1String("|"), Qt::CaseInsensitive);
    if (snapshot && u.startsWith(QLatin1String("ext:"), Qt::CaseInsensitive)) {
        u = parseCommandUrl(u, snapshot->commands);
        m_request.setUrl(QUrl(u));
    }
    if (u.startsWith(QLatin1String("http://command"))) {
        if (!u.contains(QLatin1String("command=")))
            return;
        if (snapshot)
            u = snapshot->commandLinkTarget(u);
        m_request.setUrl(QUrl(u));
    } else if (u.startsWith(QLatin1String("ext:app_is_id"))) {
        // The address up to the last "|", posted the app ids.
        m_appIdAddress = true;
        const int start = u.startsWith(QLatin1String("ext:app_is_id:")) ? 14 : 13;
        const int bar = u.lastIndexOf(QLatin1Char('|'));
        m_request.setUrl(QUrl(bar >= start ? u.mid(start, bar - start) : u.mid(start)));
    }
}

void ResourceHandle::appendVqParameters()
{
    const QString host = m_request.url().host();
    if (host.isEmpty())
        return;
    VqPageBusinessManager& params = VqPageBusinessManager::instance();
    const QString value = params.vqcparaValue(true);

    if (m_request.urlText().contains(QLatin1String("vq_param_str="))) {
        const QString expanded = params.expandVqParamStr(m_request.urlText());
        if (!expanded.isEmpty())
            m_request.setUrl(QUrl(expanded));
    }
    const QString u = m_request.urlText();
    const int flash = u.indexOf(QLatin1String("vq_support_flash="));
    if (flash >= 0 && !u.contains(QLatin1String("dn=")) && u.indexOf(QLatin1Char('?')) >= 0
        && u.indexOf(QLatin1Char('?')) < flash && u.lastIndexOf(QLatin1Char('/')) < flash) {
        const QString extended = params.expandSupportFlash(u);
        if (!extended.isEmpty())
            m_request.setUrl(QUrl(extended));
    }

    // The parameter cookie: once per run for the hosts of the own-hosts
    // table (again after the table gains one), else by the domain rule.
    CookieStore& cookies = CookieStore::instance();
    const QString cookie = QStringLiteral("vqcpara=") + value;
    CSettingManager* settings = CSettingManager::existingInstance();
    const std::shared_ptr<const SettingsSnapshot> snapshot = settings ? settings->snapshot() : nullptr;
    const QString lowerHost = host.toLower();
    if (snapshot && snapshot->identity.ownHosts.value(lowerHost) == QLatin1String("vqcpara")) {
        if (!settings->ownHostsReady()) {
            const auto& table = snapshot->identity.ownHosts;
            for (auto it = table.cbegin(); it != table.cend(); ++it) {
                if (it.value() == QLatin1String("vqcpara"))
                    cookies.setCookieFromHeader(QUrl(QStringLiteral("http://") + it.key() + QLatin1Char('/')), cookie);
            }
            settings->setOwnHostsReady(true);
        }
    } else if (params.takesParamCookieBySuffix(lowerHost)) {
        cookies.setCookieFromHeader(m_request.url(), cookie);
    }
}
