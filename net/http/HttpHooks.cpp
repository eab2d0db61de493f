#include "net/http/HttpHooks.h"
#include <atomic>

namespace VqNet {

bool cookieStoreExists()
{
    return false;
}

QString cookieHeaderForUrl(const QUrl&)
{
    return QString();
}

void setCookieFromHeader(const QString&, const QUrl&)
{
}

QString clientParamHeaderFor(const QUrl&)
{
    return QString();
}

namespace {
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
