/*
 * Maps an address to a file URL by decoding it, cutting it and testing the cleaned path against
 * the data folder.
 */
#include "net/transaction/LocalAddress.h"
#include "foundation/files/AppFolders.h"
#include <QDir>

QUrl localAddressToFileUrl(const QString& urlText)
{
    // Decode first, as the file transaction will: "%2e%2e" must not slip past.
    QString rest = QUrl::fromPercentEncoding(urlText.mid(6).toUtf8());
    for (QChar cut : { QLatin1Char('#'), QLatin1Char('?') }) {
        const int at = rest.indexOf(cut);
        if (at >= 0)
            rest.truncate(at);
    }
    if (rest.contains(QLatin1Char('\\')) || rest.contains(QChar(0)))
        return QUrl();
    const QString root = QDir::cleanPath(productDataDirectory());
    const QString path = QDir::cleanPath(root + QLatin1Char('/') + rest);
    // The slash matters: with root /data, "../database/x" cleans to /database/x, which starts with
    // /data but not with /data/.
    if (!path.startsWith(root + QLatin1Char('/')))
        return QUrl();
    return QUrl::fromLocalFile(path);
}
