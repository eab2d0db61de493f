/*
 * Finds the request parameter name for a host, looking for an exact entry first so that a host's
 * own entry wins over a parent domain's.
 */
#include "foundation/settings/ClientIdentity.h"

#include "foundation/settings/UserAgent.h"

ClientIdentity::ClientIdentity()
    : buildStamp(buildStampString())
{
}

QString ClientIdentity::ownHostParameter(const QString& host) const
{
    const QString h = host.toLower();
    const auto exact = ownHosts.constFind(h);
    if (exact != ownHosts.constEnd())
        return exact.value();
    for (auto it = ownHosts.constBegin(); it != ownHosts.constEnd(); ++it) {
        const QString& domain = it.key();
        // The size test keeps the index in range: "a.b.example" under "b.example" looks at
        // character 11 - 9 - 1 = 1, the dot.
        if (!domain.isEmpty() && h.size() > domain.size() && h.endsWith(domain, Qt::CaseInsensitive)
            && h[h.size() - domain.size() - 1] == QLatin1Char('.'))
            return it.value();
    }
    return QString();
}
