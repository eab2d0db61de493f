/*
 * Serves site icons from files in a folder and hands the addresses without a file to a replaceable
 * sender. Cached icons reach the client inside requestIcons(), the others later through
 * iconsArrived(), which also fills the cache.
 */
#include "features/mynavi/NaviIconRequester.h"
#include "features/mynavi/NaviUrls.h"

#include <QFile>

NaviIconRequester::NaviIconRequester(INaviIconClient& client, const QString& folder)
    : m_client(client)
    , m_folder(folder)
{
}

NaviIconRequester::~NaviIconRequester()
{
    // This runs the installed canceller, so whatever it captured must still be alive here.
    cancel();
}

int NaviIconRequester::iconSize(int shorterSide)
{
    // Both limits belong to the smaller size: 240 gives 40, 320 gives 56 and 321 gives 105.
    if (shorterSide <= 240)
        return 40;
    return shorterSide > 320 ? 105 : 56;
}

bool NaviIconRequester::requestIcons(const QStringList& urls)
{
    cancel();
    QStringList toSend;
    for (const QString& url : urls) {
        // A missing, unreadable or empty file all count as not cached, so the address is asked for
        // again.
        const QByteArray cached = loadCachedIcon(url);
        if (!cached.isEmpty())
            m_client.onIconReceived(url, cached);
        else
            toSend << url;
    }
    // An empty list is sent successfully: nothing goes out.
    const bool sent = toSend.isEmpty() || (m_sender && m_sender(toSend));
    if (sent)
        m_client.countRequest();
    return sent;
}

void NaviIconRequester::cancel()
{
    if (m_canceller)
        m_canceller();
}

void NaviIconRequester::iconsArrived(const QList<QPair<QString, QByteArray>>& icons)
{
    for (const auto& icon : icons) {
        // An empty picture is skipped so that it does not overwrite a cached one.
        if (icon.second.isEmpty())
            continue;
        storeCachedIcon(icon.first, icon.second);
        m_client.onIconReceived(icon.first, icon.second);
    }
}

QString NaviIconRequester::cachePath(const QString& url) const
{
    // The folder is joined as it is and must end with a separator. Addresses with the same hash
    // share one file.
    return m_folder + QString::number(NaviUrls::iconHash(url));
}

QByteArray NaviIconRequester::loadCachedIcon(const QString& url) const
{
    QFile file(cachePath(url));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void NaviIconRequester::storeCachedIcon(const QString& url, const QByteArray& bytes) const
{
    QFile file(cachePath(url));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

void NaviIconRequester::removeCachedIcon(const QString& url) const
{
    QFile::remove(cachePath(url));
}
