#include "net/http/RedirectChains.h"
#include <QByteArray>
#include <QList>
#include <QPair>

namespace VqNet {

namespace {

QList<QPair<QByteArray, int>>& entries()
{
    static QList<QPair<QByteArray, int>> table;
    return table;
}

QByteArray keyOf(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveFragment).toEncoded();
}

} // namespace

void RedirectChains::record(const QUrl& target, int hops)
{
    auto& table = entries();
    const QByteArray key = keyOf(target);
    for (int i = 0; i < table.size(); ++i) {
        if (table[i].first == key) {
            table.removeAt(i);
            break;
        }
    }
    table.append({ key, hops });
    while (table.size() > maxEntries)
        table.removeFirst();
}

int RedirectChains::take(const QUrl& url)
{
    auto& table = entries();
    const QByteArray key = keyOf(url);
    for (int i = table.size() - 1; i >= 0; --i) {
        if (table[i].first == key) {
            const int hops = table[i].second;
            table.removeAt(i);
            return hops;
        }
    }
    return 0;
}

void RedirectChains::clear()
{
    entries().clear();
}

} // namespace VqNet
