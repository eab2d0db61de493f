/*
 * Builds the body of the dispatch request and takes its reply apart; DispatcherService uses both
 * for one exchange. The two formats differ: the request is XML text in UTF-8, the reply a run of
 * length-prefixed binary fields. Neither function keeps any state, and a truncated reply shortens
 * the result instead of raising an error.
 */
#include "services/dispatch/DispatchMessages.h"
#include "foundation/settings/CSettingManager.h"
#include <QList>
#include <QPair>

namespace {

// Makes one pass over the input, so an ampersand written as part of an entity is not escaped a
// second time, as it could be with successive replacements.
QString escaped(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

QByteArray buildAssignRequest(const CSettingManager* settings)
{
    ClientIdentity id;
    if (settings)
        id = settings->identity();
    const QString network = CSettingManager::otherNetworkName();
    // nettype is net only when the network name is exactly wifi; anything else, an empty name
    // included, is sent as proxy.
    const QList<QPair<const char*, QString>> attributes {
        { "sn", settings ? id.sn : QString() },
        { "version", settings ? id.ver : QString() },
        { "platform", QStringLiteral("brisenda") },
        { "m_bid", settings ? id.bid : QString() },
        { "m_pfid", settings ? id.pfid : QString() },
        { "m_bseq", settings ? id.buildStamp : QString() },
        { "m_ss", settings ? QStringLiteral("%1x%2").arg(id.screenWidth).arg(id.screenHeight) : QString() },
        { "m_imei", settings ? id.imei : QString() },
        { "m_dn", settings ? id.dn : QString() },
        { "useragent", settings ? id.ua : QString() },
        { "netname", network },
        { "nettype", network == QLatin1String("wifi") ? QStringLiteral("net") : QStringLiteral("proxy") },
        { "prd", settings ? id.prd : QString() },
        { "lang", settings ? id.lang : QString() },
        { "btype", settings ? id.btype : QString() },
        { "bmode", settings ? id.bmode : QString() },
        { "pver", settings ? id.pver : QString() },
        { "newserver", settings ? id.newserver : QString() },
        { "last_server", QString() },
        { "reassign", QStringLiteral("false") },
    };
    QString text = QStringLiteral("<assign ");
    for (const auto& [name, value] : attributes)
        text += QLatin1String(name) + QStringLiteral("=\"") + escaped(value) + QStringLiteral("\" ");
    text += QStringLiteral("/>");
    return text.toUtf8();
}

QHash<QString, QString> parseDispatchReply(const QByteArray& body)
{
    QHash<QString, QString> values;
    int pos = 0;
    const auto field = [&](QByteArray& out) {
        if (body.size() - pos < 2) {
            pos = body.size();
            return false;
        }
        // Unsigned bytes keep the low one from sign-extending over the high one. The result is
        // signed: 01 02 gives 258, FF FE gives -2, which reads nothing.
        const int16_t length = int16_t((uint8_t(body[pos]) << 8) | uint8_t(body[pos + 1]));
        pos += 2;
        out.clear();
        if (length > 0) {
            out = body.mid(pos, length);
            // mid returns fewer bytes when length runs past the end, so pos moves by what was
            // taken and stays within the body.
            pos += out.size();
        }
        return true;
    };
    while (pos < body.size()) {
        QByteArray key, value;
        if (!field(key))
            break;
        // When the body ends after a key, value stays empty and the key is stored with it.
        field(value);
        if (!key.isEmpty())
            values.insert(QString::fromLatin1(key).toLower(), QString::fromLatin1(value));
    }
    return values;
}
