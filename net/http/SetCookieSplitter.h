#pragma once
#include <QString>
#include <QStringList>

namespace VqNet {

// Splits a Set-Cookie value that may hold several cookies joined by commas.
// A comma separates cookies except the one right after the day name of an
// "expires" date ("expires=Wed, 09 Jun 2021 ..."): the two pieces around it
// are put back together with nothing between them. A cookie whose name only
// begins with "expires" (such as "expires_at") is not joined to the next one.
QStringList splitSetCookieValue(const QString& value);

} // namespace VqNet
