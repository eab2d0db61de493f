/*
 * Looks up and edits the header fields of requests and responses, which are kept as plain lists of
 * name and value pairs. Lookups are linear and ignore case, and the order of the fields is
 * preserved. Requests refuse line breaks when a field is set or added; responses keep repeated
 * fields apart until joinedHeaders() merges them. mimeType() and charset() are both derived from
 * the first Content-Type field.
 */
#include "net/http/UrlRequest.h"
#include <QHash>

namespace VqNet {

namespace {
bool sameName(const QByteArray& a, const QByteArray& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
// A field is written to the wire as it stands, so a CR or LF inside it would end it early and
// start another line.
bool hasLineBreak(const QByteArray& text)
{
    return text.contains('\r') || text.contains('\n');
}
} // namespace

QByteArray UrlRequest::header(const QByteArray& name) const
{
    for (const auto& field : headers) {
        if (sameName(field.first, name))
            return field.second;
    }
    // A field with an empty value looks much the same to a caller; hasHeader() tells the two
    // apart.
    return QByteArray();
}

bool UrlRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& field : headers) {
        if (sameName(field.first, name))
            return true;
    }
    return false;
}

bool UrlRequest::setHeader(const QByteArray& name, const QByteArray& value)
{
    if (name.isEmpty() || hasLineBreak(name) || hasLineBreak(value))
        return false;
    for (auto& field : headers) {
        // The first match keeps its place and the spelling of its name; the value alone changes.
        if (sameName(field.first, name)) {
            field.second = value;
            return true;
        }
    }
    headers.append({ name, value });
    return true;
}

bool UrlRequest::addHeader(const QByteArray& name, const QByteArray& value)
{
    if (name.isEmpty() || hasLineBreak(name) || hasLineBreak(value))
        return false;
    for (auto& field : headers) {
        if (sameName(field.first, name)) {
            // Joined into the existing field: "a" and then "b" under one name give "a, b".
            field.second += ", " + value;
            return true;
        }
    }
    headers.append({ name, value });
    return true;
}

void UrlRequest::removeHeader(const QByteArray& name)
{
    // Backwards, so that removing a field does not skip the next one; every field of the name
    // goes.
    for (int i = headers.size() - 1; i >= 0; --i) {
        if (sameName(headers[i].first, name))
            headers.removeAt(i);
    }
}

QByteArray UrlResponse::header(const QByteArray& name) const
{
    for (const auto& field : headers) {
        if (sameName(field.first, name))
            return field.second;
    }
    return QByteArray();
}

UrlResponse::HeaderList UrlResponse::joinedHeaders() const
{
    // Values are gathered per name first and joined once at the end. "Vary: a", "ETag: x", "vary:
    // b" give Vary with "a, b" and then ETag with "x"; the first spelling of a name is kept.
    QHash<QByteArray, int> slot; // lower-case name -> its place in `values`
    QList<QByteArray> names;
    QList<QList<QByteArray>> values;
    for (const auto& field : headers) {
        const QByteArray key = field.first.toLower();
        auto found = slot.constFind(key);
        if (found == slot.constEnd()) {
            slot.insert(key, values.size());
            names.append(field.first);
            values.append({ field.second });
        } else {
            values[*found].append(field.second);
        }
    }
    HeaderList joined;
    joined.reserve(names.size());
    for (int i = 0; i < names.size(); ++i)
        joined.append({ names[i], values[i].size() == 1 ? values[i].first() : values[i].join(", ") });
    return joined;
}

QList<QByteArray> UrlResponse::headerValues(const QByteArray& name) const
{
    QList<QByteArray> values;
    for (const auto& field : headers) {
        if (sameName(field.first, name))
            values.append(field.second);
    }
    return values;
}

QString UrlResponse::mimeType() const
{
    const QByteArray type = header("Content-Type");
    // "Text/HTML; charset=utf-8" gives "text/html"; without a semicolon the whole value is used.
    const int semicolon = type.indexOf(';');
    return QString::fromLatin1(semicolon < 0 ? type : type.left(semicolon)).trimmed().toLower();
}

QString UrlResponse::charset() const
{
    const QByteArray type = header("Content-Type");
    for (const QByteArray& part : type.split(';')) {
        const QByteArray parameter = part.trimmed();
        // "charset=" is 8 characters long, and a parameter with nothing after it is passed over.
        // For a quoted "UTF-8" the value has 7 characters, of which the middle 5 are kept, in
        // their original case.
        if (parameter.size() > 8 && parameter.left(8).toLower() == "charset=") {
            QByteArray value = parameter.mid(8).trimmed();
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            return QString::fromLatin1(value);
        }
    }
    return QString();
}

} // namespace VqNet
