/*
 * Turns a remembered form into one line of text and back, and derives the site, page and form
 * names such a record is filed and found by. Three control characters separate the parts of a
 * line, so recordLine(), formMark() and parse() must change together. formPageUrl() and
 * formNameOf() cut off the query first, so addresses that differ only in it give the same result.
 * The functions share no state beyond the record they work on.
 */
#include "features/forms/FormRecord.h"

#include <QStringList>

namespace {

const QChar kPageEnd(0x11);
const QChar kFieldEnd(0x12);
const QChar kValueMark(0x13);
const QChar kNoName(0x17);

QString upToQuery(const QString& text)
{
    // A "?" in first place is kept: cutting "?a=1" there would leave nothing.
    const int query = text.indexOf(QLatin1Char('?'));
    return query > 0 ? text.left(query) : text;
}

bool safeFileName(const QString& name)
{
    if (name.isEmpty() || name.size() > 100 || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar c : name) {
        if (c.unicode() < 0x20 || c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

} // namespace

QString FormRecord::recordLine() const
{
    QString line = pageUrl + kPageEnd + formName;
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
        line += kFieldEnd + it.key() + kValueMark + it.value();
    return line;
}

QString FormRecord::lineStart() const
{
    return pageUrl + formMark(formName);
}

QString FormRecord::formMark(const QString& formName)
{
    return kPageEnd + formName + kFieldEnd;
}

FormRecord FormRecord::parse(const QString& line)
{
    FormRecord record;
    const QStringList parts = line.split(kPageEnd, Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return record;
    const QStringList pieces = parts[1].split(kFieldEnd, Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return record;
    record.formName = pieces[0];
    for (int i = 1; i < pieces.size(); ++i) {
        const QStringList field = pieces[i].split(kValueMark, Qt::SkipEmptyParts);
        // A field must split into exactly two pieces: a key with an empty value gives one and is
        // left out.
        if (field.size() == 2)
            record.fields.insert(field[0], field[1]);
    }
    return record;
}

QString formSiteKey(const QUrl& url)
{
    const QString address = url.toString();
    const QString host = url.host().toLower();
    if (host.isEmpty()) {
        if (!address.startsWith(QLatin1String("ext:lp:")))
            return QString();
        QString rest = address.mid(7);
        rest = rest.mid(rest.lastIndexOf(QLatin1Char('/')) + 1);
        return safeFileName(rest) ? rest : QString();
    }
    const QString last = host.section(QLatin1Char('.'), -1);
    bool digits = !last.isEmpty();
    for (QChar c : last)
        digits = digits && c.isDigit();
    if (digits)
        return host;
    if (!host.contains(QLatin1Char('.')))
        return QString();
    return safeFileName(host) ? host : QString();
}

QString formPageUrl(const QUrl& url)
{
    return upToQuery(url.toString());
}

QString formNameOf(const QString& name, const QString& id, const QString& action)
{
    if (!name.isEmpty())
        return name;
    if (!id.isEmpty())
        return id;
    const QString path = upToQuery(action);
    // "/shop/login.do?x=1" arrives as "/shop/login.do" and gives "login.do"; without a slash
    // lastIndexOf() is -1, so mid(0) keeps the whole text.
    QString piece = path.endsWith(QLatin1Char('/')) ? path : path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return piece.isEmpty() ? QString(kNoName) : piece;
}
