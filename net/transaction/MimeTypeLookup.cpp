#include "net/transaction/MimeTypeLookup.h"
#include "net/transaction/MimeTypeTable.h"
#include <QHash>
#include <QMimeDatabase>
#include <mutex>

namespace {

// Bounded so that odd extensions from outside addresses cannot grow it
// without end; past the bound answers are still right, only not kept.
constexpr int kMaxEntries = 1024;

std::mutex s_mutex;
QHash<QString, QString>* s_cache = nullptr; // never freed: used up to process exit

QString askDatabase(const QString& extension)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return QString();
    return type.name();
}

} // namespace

QString MimeTypeLookup::forExtension(const QString& extension)
{
    if (extension.isEmpty())
        return QString();
    // The system's own rows come first; the database answers the rest.
    const QString own = MimeTypeTable::typeForExtension(extension);
    if (!own.isNull())
        return own;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        if (s_cache) {
            const auto it = s_cache->constFind(extension);
            if (it != s_cache->constEnd())
                return *it;
        }
    }
    // Asked outside the lock: the database has its own; two threads asking
    // for the same new extension at once both get the same answer.
    const QString type = askDatabase(extension);
    std::lock_guard<std::mutex> lock(s_mutex);
    if (!s_cache)
        s_cache = new QHash<QString, QString>;
    if (s_cache->size() < kMaxEntries)
        s_cache->insert(extension, type);
    return type;
}

QString MimeTypeLookup::extensionOf(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < slash || dot == path.size() - 1)
        return QString();
    return path.mid(dot + 1);
}

QString MimeTypeLookup::forPath(const QString& path)
{
    return forExtension(extensionOf(path));
}
