/*
 * Takes a multipart/form-data body apart into the text that goes to the proxy and the file bytes
 * that travel separately. parse() gets the boundary from boundaryOf(), walks from delimiter to
 * delimiter and asks fileNameOf() which parts are files. Bytes outside the named files are kept
 * exactly as they came, delimiters and part headers included. A part that does not follow the
 * expected layout makes it return nothing rather than a partial result.
 */
#include "proxy/link/FormBodyParts.h"

#include <QList>

namespace Proxy {

namespace {

// The filename parameter of a part's Content-Disposition, unquoted; none
// when the part has no such parameter.
std::optional<QByteArray> fileNameOf(const QByteArray& headers)
{
    for (const QByteArray& line : headers.split('\n')) {
        const QByteArray field = line.trimmed();
        if (!field.toLower().startsWith("content-disposition:"))
            continue;
        // Parameters after the first ";": name=value, value maybe quoted.
        int at = field.indexOf(';');
        while (at >= 0 && at < field.size()) {
            ++at;
            while (at < field.size() && field[at] == ' ')
                ++at;
            const int eq = field.indexOf('=', at);
            if (eq < 0)
                return std::nullopt;
            const QByteArray key = field.mid(at, eq - at).trimmed().toLower();
            QByteArray value;
            int next = eq + 1;
            if (next < field.size() && field[next] == '"') {
                // A quoted value runs to its closing quote, so a ";" inside it separates nothing,
                // and a backslash stands for the character after it: filename="c\"d;e" gives
                // c"d;e.
                ++next;
                while (next < field.size() && field[next] != '"') {
                    if (field[next] == '\\' && next + 1 < field.size())
                        ++next;
                    value += field[next++];
                }
                next = field.indexOf(';', next);
            } else {
                const int end = field.indexOf(';', next);
                value = field.mid(next, end < 0 ? -1 : end - next).trimmed();
                next = end;
            }
            if (key == "filename")
                return value;
            at = next;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

QByteArray FormBodyParts::boundaryOf(const QString& contentType)
{
    const QByteArray type = contentType.toLatin1();
    if (!type.trimmed().toLower().startsWith("multipart/form-data"))
        return {};
    for (const QByteArray& piece : type.split(';')) {
        const QByteArray param = piece.trimmed();
        if (!param.toLower().startsWith("boundary="))
            continue;
        // 9 is the length of "boundary=". The value keeps its case, since only the comparison is
        // done in lower case, and the size check keeps a lone quote from being taken as a pair.
        QByteArray value = param.mid(9).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

std::optional<FormBodyParts> FormBodyParts::parse(const QByteArray& body, const QString& contentType)
{
    const QByteArray boundary = boundaryOf(contentType);
    if (boundary.isEmpty())
        return std::nullopt;
    const QByteArray delimiter = "--" + boundary;
    const QByteArray nextDelimiter = "\r\n" + delimiter;
    int at = body.startsWith(delimiter) ? 0 : body.indexOf(nextDelimiter);
    if (at < 0)
        return std::nullopt;
    if (at > 0)
        at += 2;
    FormBodyParts out;
    QVector<qint64> positions;
    int copiedTo = 0; // body bytes before this are in `flattened`
    for (;;) {
        // After a delimiter, "--" ends the form and CR LF opens a part; anything else rejects the
        // body.
        at += delimiter.size();
        if (body.mid(at, 2) == "--")
            break;
        if (body.mid(at, 2) != "\r\n")
            return std::nullopt;
        at += 2;
        const int headersEnd = body.indexOf("\r\n\r\n", at);
        if (headersEnd < 0)
            return std::nullopt;
        const int contentStart = headersEnd + 4;
        const int contentEnd = body.indexOf(nextDelimiter, contentStart);
        if (contentEnd < 0)
            return std::nullopt;
        const std::optional<QByteArray> fileName = fileNameOf(body.mid(at, headersEnd - at));
        // A part with an empty file name, as a form sends for a file field left unfilled, stays in
        // the flattened text.
        if (fileName && !fileName->isEmpty()) {
            out.flattened += body.mid(copiedTo, contentStart - copiedTo);
            positions << out.flattened.size();
            QString name = QString::fromUtf8(*fileName);
            name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
            out.files.push_back({name, body.mid(contentStart, contentEnd - contentStart)});
            // The next copy starts at the CR LF before the following delimiter. With a first file
            // at bytes 100 to 129, bytes 0 to 99 are copied, the position is 100 and copying
            // resumes at 130.
            copiedTo = contentEnd;
        }
        at = contentEnd + 2;
    }
    out.flattened += body.mid(copiedTo);
    if (!positions.isEmpty()) {
        positions << out.flattened.size();
        qint64 before = 0;
        // Turns offsets into run lengths: files cut out at 120 and 200 of a flattened body of 240
        // bytes give 120, 80 and 40. There is one run more than there are files, and together they
        // make up the whole body.
        for (qint64 position : positions) {
            out.partSizes << position - before;
            before = position;
        }
    }
    return out;
}

} // namespace Proxy
