/*
 * Turns wrapped or symbolic addresses into ones that can be loaded. The parser peels the "ext:"
 * wrappers first, then supplies a missing scheme, and only then looks for a command link, because
 * both earlier steps can produce one. The table lends it the registered urls and is only read
 * here.
 */
#include "foundation/settings/CommandUrlTable.h"

#include <QUrl>

namespace {

constexpr int kMaxPrefixPasses = 5;

// One "ext:" wrapper off the address; the address unchanged when the kind is
// not one that wraps.
QString peelPrefix(const QString& address)
{
    // The search starts at 4, just past "ext:", so it finds the colon that ends the kind.
    const int colon = address.indexOf(QLatin1Char(':'), 4);
    if (colon < 0)
        return address;
    const QString kind = address.mid(4, colon - 4).trimmed().toLower();
    const QString rest = address.mid(colon + 1);
    if (kind == QLatin1String("a") || kind == QLatin1String("e") || kind == QLatin1String("wo")
        || kind == QLatin1String("webkit"))
        return rest;
    if (kind == QLatin1String("es") || kind == QLatin1String("as")) {
        // These two kinds carry an extra field before the address: "ext:es:7:b.example" becomes
        // "b.example".
        const int second = address.indexOf(QLatin1Char(':'), colon + 1);
        return second < 0 ? address : address.mid(second + 1);
    }
    if (kind == QLatin1String("app_is_id")) {
        QString id = rest;
        if (id.endsWith(QLatin1Char('|')))
            id.chop(1);
        return id;
    }
    return address;
}

} // namespace

const CommandUrlEntry& CommandUrlTable::add(const QString& name, const QString& url, const QString& extra,
    const QString& paramFlag)
{
    const QString key = name.toLower();
    // The reference points into the hash, so use it before the table changes again.
    return *m_entries.insert(key, CommandUrlEntry {key, url, extra, paramFlag});
}

QString CommandUrlTable::url(const QString& name) const
{
    const auto it = m_entries.constFind(name.toLower());
    return it == m_entries.constEnd() ? QString() : it->url;
}

QString parseCommandUrl(const QString& address, const CommandUrlTable& commands)
{
    QString result = address;
    bool peeled = false;
    // The limit ends the loop for kinds that do not unwrap, which come back unchanged and still
    // start with "ext:".
    for (int pass = 0; pass < kMaxPrefixPasses && result.startsWith(QLatin1String("ext:"), Qt::CaseInsensitive);
         ++pass) {
        result = peelPrefix(result);
        peeled = true;
    }
    if (peeled && QUrl(result).scheme().isEmpty())
        result.prepend(QLatin1String("http://"));

    static const QLatin1String commandKey("command=");
    const int key = result.indexOf(commandKey);
    if (result.startsWith(QLatin1String("http://command"), Qt::CaseInsensitive) && key >= 0) {
        const int nameStart = key + commandKey.size();
        const int query = result.indexOf(QLatin1Char('?'), nameStart);
        const QString name = query < 0 ? result.mid(nameStart) : result.mid(nameStart, query - nameStart);
        // Only a registered command maps; a bare query is no address.
        const QString url = commands.url(name);
        if (!url.isEmpty())
            result = url + (query < 0 ? QString() : result.mid(query));
    }
    return result;
}
