#pragma once
#include <QNetworkCookieJar>

class QWebPage;
class QNetworkAccessManager;

// Scripts' document.cookie over the system's cookie store. The engine reads
// the page's cookies through cookiesForUrl and hands assignments, already
// parsed, to setCookiesFromUrl; both leave httpOnly cookies out themselves.
// Requests never go through this jar: the transactions send and store their
// cookies directly.
class CookieJarVq : public QNetworkCookieJar {
    Q_OBJECT
public:
    explicit CookieJarVq(QObject* parent = nullptr);

    // Gives the manager this jar and saves changed cookies when the page's
    // main frame has loaded.
    static void install(QWebPage* page, QNetworkAccessManager* manager);

    QList<QNetworkCookie> cookiesForUrl(const QUrl& url) const override;
    bool setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url) override;
    bool insertCookie(const QNetworkCookie&) override { return false; }
    bool updateCookie(const QNetworkCookie&) override { return false; }
    bool deleteCookie(const QNetworkCookie&) override { return false; }
};
