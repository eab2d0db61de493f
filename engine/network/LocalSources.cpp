/*
 * Keeps one process-wide list of named local sources and looks an address up in list order, so the
 * earlier of two matching sources answers.
 */
#include "engine/network/LocalSources.h"
#include "engine/network/NetworkAccessManagerVq.h"
#include "foundation/base/NamedEntries.h"

bool LocalSource::accepts(const QUrl& url) const
{
    if (!scheme.isEmpty())
        return url.scheme().compare(scheme, Qt::CaseInsensitive) == 0;
    // Asked only when scheme is empty; without a predicate the source accepts nothing.
    return matches && matches(url);
}

namespace {
QList<QPair<QString, LocalSource>>& localSources()
{
    static auto* sources = new QList<QPair<QString, LocalSource>>;
    return *sources;
}
} // namespace

void NetworkAccessManagerVq::setLocalSource(const QString& name, LocalSource source)
{
    setNamedEntry(localSources(), name, std::move(source));
}

LocalSource NetworkAccessManagerVq::localSourceFor(const QUrl& url)
{
    for (const auto& entry : localSources()) {
        if (entry.second.accepts(url))
            return entry.second;
    }
    // An empty source tests false.
    return LocalSource();
}
