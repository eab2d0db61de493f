/*
 * Connects the HTTP code to the shared cookie store, the client parameter manager and one
 * registered application store handler, converting cookie fields between bytes and text on the
 * way.
 */
#include "net/http/HttpHooks.h"
#include "net/cookie/CookieStore.h"
#include "net/params/VqPageBusinessManager.h"
#include <atomic>

namespace VqNet {

bool cookieStoreExists()
{
    // Cookies are always enabled: the first question creates the store.
    return CookieStore::initialize();
}

QByteArray cookieHeaderForUrl(const QUrl& url)
{
    QString text;
    CookieStore::instance().cookieHeaderForUrl(url, text);
    // Latin-1 maps each byte to one character and back, so bytes above 0x7f survive both
    // directions.
    return text.toLatin1();
}

void setCookieFromHeader(const QByteArray& header, const QUrl& url)
{
    CookieStore::instance().setCookieFromHeader(url, QString::fromLatin1(header));
}

QString clientParamHeaderFor(const QUrl& url)
{
    VqPageBusinessManager& params = VqPageBusinessManager::instance();
    if (!params.wantsClientParamHeader(url.toString(QUrl::FullyEncoded)))
        return QString();
    return params.vqcparaValue(false);
}

namespace {
// Not owned, and null until a handler is registered; atomic so that one thread can read it while
// another sets it.
std::atomic<IAppStoreLinks*> registeredLinks { nullptr };
}

void setAppStoreLinks(IAppStoreLinks* links)
{
    registeredLinks = links;
}

IAppStoreLinks* appStoreLinks()
{
    return registeredLinks;
}

} // namespace VqNet
