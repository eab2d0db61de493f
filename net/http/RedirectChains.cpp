/*
 * Keeps redirect hop counts in one static list, oldest first. A transaction records its count
 * under frame and target, and the one that follows takes it out again. Nothing locks the list, so
 * calls must stay on one thread.
 */
#include "net/http/RedirectChains.h"
#include <QByteArray>
#include <QList>

namespace VqNet {

namespace {

struct Entry {
    const void* frame;
    QByteArray key;
    int hops;
};

QList<Entry>& entries()
{
    static QList<Entry> table;
    return table;
}

QByteArray keyOf(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveFragment).toEncoded();
}

} // namespace

void RedirectChains::record(const void* frame, const QUrl& target, int hops)
{
    auto& table = entries();
    const QByteArray key = keyOf(target);
    // Replaces an equal entry, so a pair is listed once and counts as newest again.
    for (int i = 0; i < table.size(); ++i) {
        if (table[i].frame == frame && table[i].key == key) {
            table.removeAt(i);
            break;
        }
    }
    table.append({ frame, key, hops });
    while (table.size() > maxEntries)
        table.removeFirst();
}

int RedirectChains::take(const void* frame, const QUrl& url)
{
    auto& table = entries();
    const QByteArray key = keyOf(url);
    for (int i = table.size() - 1; i >= 0; --i) {
        if (table[i].frame == frame && table[i].key == key) {
            const int hops = table[i].hops;
            table.removeAt(i);
            return hops;
        }
    }
    return 0;
}

void RedirectChains::dropFrame(const void* frame)
{
    auto& table = entries();
    // Runs backwards, so a removal does not shift entries still to be checked.
    for (int i = table.size() - 1; i >= 0; --i) {
        if (table[i].frame == frame)
            table.removeAt(i);
    }
}

void RedirectChains::clear()
{
    entries().clear();
}

} // namespace VqNet
