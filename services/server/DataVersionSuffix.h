#pragma once
#include <QString>

// The address with "dataver=pb" asked for, as the upgrade and statistics
// servers want it: unchanged when it already ends with "?dataver=pb" (any
// case), else joined with "?" or, when it has a query already, with "&".
inline QString withDataVersion(const QString& address)
{
    if (address.endsWith(QLatin1String("?dataver=pb"), Qt::CaseInsensitive))
        return address;
    const int fragment = address.indexOf(QLatin1Char('#'));
    const QString head = fragment < 0 ? address : address.left(fragment);
    return head + (head.contains(QLatin1Char('?')) ? QLatin1String("&dataver=pb") : QLatin1String("?dataver=pb"))
        + (fragment < 0 ? QString() : address.mid(fragment));
}
