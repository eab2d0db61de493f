#include "net/http/SetCookieSplitter.h"
#include <QRegularExpression>

namespace VqNet {

namespace {

// True when the piece's last attribute is an expires date cut after its day
// name, which is where the date's own comma stands.
bool endsInsideExpiresDate(const QString& piece)
{
    static const QRegularExpression dayNameOnly(QStringLiteral("^\\s*expires\\s*=\\s*[A-Za-z]+\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QString lastAttribute = piece.mid(piece.lastIndexOf(QLatin1Char(';')) + 1);
    return dayNameOnly.match(lastAttribute).hasMatch();
}

} // namespace

QStringList splitSetCookieValue(const QString& value)
{
    const QStringList pieces = value.split(QLatin1Char(','));
    QStringList cookies;
    for (int i = 0; i < pieces.size(); ++i) {
        QString cookie = pieces[i];
        if (endsInsideExpiresDate(cookie) && i + 1 < pieces.size())
            cookie += pieces[++i];
        // Empty pieces (",," or a trailing comma) carry no cookie.
        if (!cookie.trimmed().isEmpty())
            cookies.append(cookie);
    }
    return cookies;
}

} // namespace VqNet
