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
    if (!CookieStore::instance().cookieHeaderForUrl(url, text, true, false) || text.isEmpty())
        return cookies;
    // The store's document text, "a=1; b=2", back into the engine's records;
    // the engine joins them the same way again. The store keeps the bytes
    // sites sent (UTF-8 as a rule); the engine reads a record's bytes as
    // Latin-1, so the text goes over in that form (what Latin-1 cannot hold
    // reads "?").
    for (const QString& piece : text.split(QStringLiteral("; "))) {
        const int eq = piece.indexOf(QLatin1Char('='));
        const QString name = QString::fromUtf8(piece.left(eq < 0 ? piece.size() : eq).toLatin1());
        const QString value = eq < 0 ? QString() : QString::fromUtf8(piece.mid(eq + 1).toLatin1());
        cookies << QNetworkCookie(name.toLatin1(), eq < 0 ? QByteArray() : value.toLatin1());
    }
    return cookies;
}

bool CookieJarVq::setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url)
{
    bool stored = false;
    for (const QNetworkCookie& cookie : cookies) {
        // The engine parsed the assignment already: its header form goes
        // through the store's own parser and domain check. The engine's
        // bytes are the script's text as Latin-1; the store keeps UTF-8.
        const QByteArray utf8 = QString::fromLatin1(cookie.toRawForm(QNetworkCookie::Full)).toUtf8();
        const QString header = QString::fromLatin1(utf8);
        stored = CookieStore::instance().setCookieFromHeader(url, header) || stored;
    }
    return stored;
}
