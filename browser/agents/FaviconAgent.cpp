#include "browser/agents/FaviconAgent.h"

#include "browser/pages/PageAddress.h"
#include "foundation/files/AppFolders.h"
#include "net/cache/IconManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString FaviconAgent::folder()
{
    return cachesRoot() + QStringLiteral("Favicon");
}

QString FaviconAgent::keyOf(const QString& url)
{
    QString key = shortDisplayURL(url).toLower();
    const int slash = key.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        key.truncate(slash);
    // The key becomes a file name: one that would leave the folder or name
    // nothing gets no file.
    if (key.isEmpty() || key.contains(QLatin1Char('\\')) || key == QLatin1String(".") || key == QLatin1String(".."))
        return QString();
    for (QChar c : key) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QString();
    }
    return key;
}

QString FaviconAgent::engineIconPath(const QString& url)
{
    IconManager* icons = IconManager::existingInstance();
    return icons ? icons->iconForUrl(url) : QString();
}

void FaviconAgent::copyEngineIcon(const QString& key, const QString& enginePath)
{
    if (enginePath.isEmpty() || key.isEmpty())
        return;
    // The engine names its icon files by a hash without extension: the
    // copy takes the one its lookup asks for, from the engine file's name
    // when that is one of them, else from what the file holds.
    QString extension = QFileInfo(enginePath).suffix().toLower();
    if (extension != QLatin1String("png") && extension != QLatin1String("ico")) {
        QFile file(enginePath);
        const bool png = file.open(QIODevice::ReadOnly) && file.read(8) == QByteArray("\x89PNG\r\n\x1a\n", 8);
        extension = png ? QStringLiteral("png") : QStringLiteral("ico");
    }
    const QString target = QStringLiteral("%1/%2.%3").arg(folder(), key, extension);
    // QFile::copy never replaces an existing file: the first icon stays.
    QFile::copy(enginePath, target);
}

QString FaviconAgent::iconFile(const QString& url)
{
    const QString key = keyOf(url);
    if (key.isEmpty())
        return QString();
    QDir().mkpath(folder());
    for (const char* ext : { "png", "ico" }) {
        const QString path = QStringLiteral("%1/%2.%3").arg(folder(), key, QLatin1String(ext));
        if (QFileInfo(path).isFile())
            return path;
    }
    const QString enginePath = engineIconPath(url);
    if (enginePath.isEmpty())
        return QString();
    copyEngineIcon(key, enginePath);
    return enginePath;
}

platform::RefPtr<ui::Image> FaviconAgent::getFavoriteIcon(const QString& url)
{
    if (url.isEmpty())
        return nullptr;
    const QString path = iconFile(url);
    if (path.isEmpty())
        return nullptr;
    return ui::Image::decodeFile(path);
}

void FaviconAgent::onCoreReceivedFavoriteIcon(const QString& url)
{
    if (url.isEmpty())
        return;
    const QString key = keyOf(url);
    if (key.isEmpty())
        return;
    QDir().mkpath(folder());
    copyEngineIcon(key, engineIconPath(url));
}
