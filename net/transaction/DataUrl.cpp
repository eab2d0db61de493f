/*
 * Splits the address at its first comma into media type and data, then turns the data into body
 * bytes. Base64 data keeps its decoded bytes and passes the charset on as the response encoding.
 * Other data is percent-decoded, read with that charset and rewritten as UTF-16, so its charset is
 * used up here. The media-type helpers scan leniently and report no errors.
 */
#include "net/transaction/DataUrl.h"
#include "foundation/text/TextConversion.h"

namespace {
bool isSpaceOrTab(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

QString decodeText(const QByteArray& bytes, const QString& charset)
{
    if (bytes.isEmpty())
        return QString();
    bool error = false;
    QString text = decodeWithCharset(charset, bytes.constData(), bytes.size(), error);
    if (error || text.isNull())
        return QString::fromLatin1(bytes); // unknown charset or stray byte: keep every byte
    return text;
}
}

QString extractMimeTypeFromMediaType(const QString& mediaType)
{
    QString type;
    for (QChar c : mediaType) {
        if (c == QLatin1Char(';') || c == QLatin1Char(','))
            break;
        // Blanks are dropped wherever they stand, not just at the ends: "text / html;a=b" gives
        // "text/html".
        if (isSpaceOrTab(c))
            continue;
        type.append(c);
    }
    return type;
}

QString extractCharsetFromMediaType(const QString& mediaType)
{
    int pos = 0;
    const int length = mediaType.size();
    // A "charset" without "=" after it is passed over and the search resumes behind it, so
    // "charset;charset=gbk" gives "gbk".
    while ((pos = mediaType.indexOf(QLatin1String("charset"), pos, Qt::CaseInsensitive)) >= 0) {
        pos += 7;
        while (pos < length && mediaType.at(pos).isSpace())
            ++pos;
        if (pos >= length || mediaType.at(pos) != QLatin1Char('='))
            continue;
        ++pos;
        while (pos < length && mediaType.at(pos).isSpace())
            ++pos;
        QChar quote;
        if (pos < length && (mediaType.at(pos) == QLatin1Char('"') || mediaType.at(pos) == QLatin1Char('\'')))
            quote = mediaType.at(pos++);
        const int start = pos;
        while (pos < length) {
            const QChar c = mediaType.at(pos);
            // A semicolon ends the value even inside quotes; an unclosed quote therefore runs to
            // the next semicolon or the end.
            if (c == QLatin1Char(';') || (quote.isNull() ? c.isSpace() : c == quote))
                break;
            ++pos;
        }
        return mediaType.mid(start, pos - start);
    }
    return QString();
}

bool base64DecodeIgnoringSpaces(const QByteArray& text, QByteArray& out)
{
    out.clear();
    QByteArray values;
    bool sawPad = false;
    for (char c : text) {
        if (c == '=') {
            sawPad = true;
            continue;
        }
        const int v = base64Value(c);
        if (v >= 0) {
            if (sawPad)
                return false;
            values.append(char(v));
        } else if (!isAsciiSpace(c)) {
            return false;
        }
    }
    // Each character carries 6 bits, so one left over cannot fill a byte. Two or three left over
    // give one or two bytes, whether or not "=" follows.
    if (values.size() % 4 == 1)
        return false;
    int bits = 0;
    int count = 0;
    for (char v : values) {
        // "TWE=" has the values 19, 22 and 4. After 22 there are 12 bits: the top 8 give 77 ("M")
        // and 4 stay. After 4 there are 10: the next byte is 97 ("a") and the last 2 bits are
        // dropped. The mask removes bits already written.
        bits = (bits << 6) | v;
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.append(char((bits >> count) & 0xff));
        }
    }
    return true;
}

DataUrl DataUrl::parse(const QString& urlText)
{
    DataUrl result;
    const int comma = urlText.indexOf(QLatin1Char(','));
    if (comma < 0)
        return result;
    result.valid = true;
    // 5 is the length of "data:", which is assumed and not checked. In "data:text/plain,Hi" the
    // comma is at 15, so 10 characters are taken.
    QString mediaType = urlText.mid(5, comma - 5);
    const QString data = urlText.mid(comma + 1);
    // Only a suffix counts as the base64 mark. It is cut before the empty test below, so
    // "data:;base64,TWE=" still gets the default media type.
    if (mediaType.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)) {
        result.base64 = true;
        mediaType.chop(7);
    }
    if (mediaType.isEmpty())
        mediaType = QStringLiteral("text/plain;charset=US-ASCII");
    result.mimeType = extractMimeTypeFromMediaType(mediaType).toLower();
    result.charset = extractCharsetFromMediaType(mediaType);

    if (result.base64) {
        result.textEncoding = result.charset;
        const QByteArray utf8 = percentDecodeToBytes(data);
        bool error = false;
        const QString text = utf8.isEmpty() ? QString() : decodeUTF8(utf8.constData(), utf8.size(), error);
        result.decodeFailed = !base64DecodeIgnoringSpaces(text.toLatin1(), result.body);
        if (result.decodeFailed)
            result.body.clear();
    } else {
        result.textEncoding = QStringLiteral("UTF-16");
        const QString text = decodeText(percentDecodeToBytes(data), result.charset);
        result.body.reserve(text.size() * 2);
        for (QChar c : text) { // little-endian units, whatever the host order
            // U+4E2D becomes the bytes 0x2d, 0x4e.
            result.body.append(char(c.unicode() & 0xff));
            result.body.append(char(c.unicode() >> 8));
        }
    }
    return result;
}
