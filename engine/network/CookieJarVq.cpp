#include "engine/network/CookieJarVq.h"
#include "net/cookie/CookieStore.h"
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QWebPage>

CookieJarVq::CookieJarVq(QObject* parent)
    : QNetworkCookieJar(parent)
{
}

void CookieJarVq::install(QWebPage* page, QNetworkAccessManager* manager)
{
    manager->setCookieJar(new CookieJarVq(manager));
    if (page)
        QObject::connect(page, &QWebPage::loadFinished, manager, [] {
        if (CookieStore::exists())
            CookieStore::instance().flushIfDirty();
    });
}

QList<QNetworkCookie> CookieJarVq::cookiesForUrl(const QUrl& url) const
{
    QString text;
    QList<QNetworkCookie> cookies;
    if (!CookieStore::instance().cookieHeaderForUrl(url, text, { .documentMode = true }) || text.isEmpty())
        return cookies;
    // The store's document text, "a=1; b=2", back into the engine's records;
    // the engine joins them the same way again. The store keeps the bytes
    // the site or the engine gave it, one character per byte: they go over
    // as they are, and the engine reads them as it reads any cookie.
    for (const QString& piece : text.split(QStringLiteral("; "))) {
        const int eq = piece.indexOf(QLatin1Char('='));
        const QByteArray name = piece.left(eq < 0 ? piece.size() : eq).toLatin1();
        cookies << QNetworkCookie(name, eq < 0 ? QByteArray() : piece.mid(eq + 1).toLatin1());
    }
    return cookies;
}

bool CookieJarVq::setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url)
{
    bool stored = false;
    for (const QNetworkCookie& cookie : cookies) {
        // The engine parsed the assignment already: its header form goes
        // through the store's own parser and domain check, as the bytes the
        // engine made of the script's text, so they go out unchanged.
        const QString header = QString::fromLatin1(cookie.toRawForm(QNetworkCookie::Full));
        stored = CookieStore::instance().setCookieFromHeader(url, header) || stored;
    }
    return stored;
}
