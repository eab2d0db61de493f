#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>

namespace VqNet {

// Where the HTTP road meets the cookie store and the client parameter
// strings; these call them directly. Cookie fields are bytes, kept as they
// came and sent as they were stored.

// Whether a cookie store exists to read from and write to.
bool cookieStoreExists();
// The "Cookie" field's bytes for the address; empty when there is none.
QByteArray cookieHeaderForUrl(const QUrl& url);
// Hands one Set-Cookie field (one cookie) to the store.
void setCookieFromHeader(const QByteArray& header, const QUrl& url);
// The plain client parameter string when the address takes the "Vqcpara"
// header, else a null text.
QString clientParamHeaderFor(const QUrl& url);

// Links into the platform's application store are not loaded but handed to
// the shell, which knows the store's addresses; the shell registers itself.
class IAppStoreLinks {
public:
    virtual bool isAppStoreUrl(const QUrl& url) const = 0;
    // Asks the user whether to open the link outside the browser.
    virtual void handleUrl(const QUrl& url) = 0;

protected:
    ~IAppStoreLinks() = default;
};
void setAppStoreLinks(IAppStoreLinks* links);
IAppStoreLinks* appStoreLinks();

} // namespace VqNet
