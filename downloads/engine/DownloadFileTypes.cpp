/*
 * Sorts downloads into numbered types by name or MIME text, and turns what a URL or a response
 * header announces into a file name or a size. The type lookups walk two constant tables and take
 * the first hit. Names pass two stages: fileNameFromPath and fileNameFromDisposition extract and
 * decode them, then safeDownloadName, by way of fitDownloadName, refuses or trims them for use as
 * a file. Of the functions here only safeDispositionName joins both stages, so a caller of the
 * extracting functions has to run the second one itself.
 */
#include "downloads/engine/DownloadFileTypes.h"
#include "foundation/text/TextConversion.h"

#include <QByteArray>
#include <QStringList>
#include <algorithm>
#include <initializer_list>

namespace {

struct TypeEndings {
    int type;
    std::initializer_list<const char*> endings;
};

// In the order they are tested.
const TypeEndings kEndings[] = {
    { 1, { ".sisx", ".sis" } },
    { 2, { ".cab" } },
    { 3, { ".exe" } },
    { 4, { ".jad" } },
    { 5, { ".jar" } },
    { 6, { ".apk" } },
    { 9, { ".zip", ".rar", ".gzip", ".gz", ".7zip", ".7z", ".bz", ".z" } },
    { 10, { ".jpg", ".jpeg", ".bmp", ".gif", ".png", ".tiff", ".tga", ".svg", ".psd", ".raw", ".ai" } },
    { 11, { ".mp3", ".wav", ".wma", ".ra", ".au", ".midi", ".cda", ".mod" } },
    { 12, { ".wmv", ".mov", ".mp4", ".m4v", ".rm", ".rmvb", ".avi", ".3gp", ".asf", ".asx", ".mpe", ".mpeg", ".amr", ".flv", ".vob", ".mkv" } },
    { 13, { ".swf" } },
    { 14, { ".txt", ".cgi", ".asp", ".aspx", ".html", ".htm", ".shtml", ".xhtml", ".js", ".css", ".php", ".wml", ".doc", ".docx", ".xls", ".xlsx", ".ppt", ".pdf", ".jsp", ".xml" } },
    { 7, { ".oamdes" } },
    { 8, { ".oam" } },
    { 16, { ".torrent" } },
    { 17, { ".vqs" } },
    { 18, { ".vqt" } },
};

// Searched anywhere in the text, so the order decides when two rows match:
// "text/vnd.sun.j2me.app-descriptor" holds both the row 4 text and "text", and gives 4 because
// that row comes first.
const TypeEndings kMimeTexts[] = {
    { 1, { "x-epoc/x-sisx-app", "x-epoc/x-sis-app" } },
    { 2, { "application/vnd.ms-cab" } },
    { 3, { "application/vnd.ms-exe" } },
    { 4, { "vnd.sun.j2me.app-descriptor" } },
    { 5, { "application/java-archive" } },
    { 6, { "application/vnd.android.package-archive" } },
    { 9, { "application/x-zip", "application/zip" } },
    { 10, { "image" } },
    { 11, { "audio" } },
    { 12, { "video" } },
    { 14, { "text" } },
    { 7, { "application/vnd.oma.dd+xml" } },
    { 8, { "application/vnd.oma.drm" } },
};

// Strict Base64 (A-Z a-z 0-9 + /, "=" padding only at the end).
bool decodeBase64Strict(const QString& text, QByteArray& out)
{
    QByteArray bytes = text.toLatin1();
    int padding = 0;
    // The loop tests the original characters, not the bytes: toLatin1 has already replaced those
    // outside Latin-1, so they could no longer be told apart there.
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool data = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') || c == QLatin1Char('/');
        if (c == QLatin1Char('=')) {
            ++padding;
            continue;
        }
        // Once a "=" was seen, any other character refuses the text: "QQ==" passes with a padding
        // of 2, "QQ=A" does not.
        if (!data || padding > 0)
            return false;
    }
    if (padding > 2)
        return false;
    // With this option a decoding error gives a false result instead of partly decoded bytes, and
    // out stays untouched.
    const auto result = QByteArray::fromBase64Encoding(bytes, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return false;
    out = *result;
    return true;
}

} // namespace

int fileTypeForExtension(const QString& text)
{
    for (const TypeEndings& group : kEndings) {
        for (const char* ending : group.endings) {
            // Each ending has one dot, at its start, so no more than one can match: "a.tar.gz"
            // ends with ".gz" and gives 9.
            if (text.endsWith(QLatin1String(ending), Qt::CaseInsensitive))
                return group.type;
        }
    }
    return 0;
}

int fileTypeForName(const QString& text)
{
    // The ending outranks the MIME text: "application/zip" followed by "a.apk" gives 6, not 9. A
    // result of 0 counts as false here and leads on to the MIME table.
    if (const int type = fileTypeForExtension(text))
        return type;
    for (const TypeEndings& group : kMimeTexts) {
        for (const char* mime : group.endings) {
            if (text.contains(QLatin1String(mime), Qt::CaseInsensitive))
                return group.type;
        }
    }
    return 0;
}

QString fileNameFromPath(const QString& path, const QString& charset)
{
    if (path.isEmpty())
        return QString();
    // Without a "/" lastIndexOf gives -1, so the whole path is the name; a path that ends in "/"
    // gives an empty one.
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    name = percentDecode(name, charset);
    // Searched after decoding, so that separators hidden by percent-encoding cut the name too:
    // "b%2Fc.txt" becomes "b/c.txt" and then "b". The "?" in the list also drops a query, as in
    // "f.zip?x=1".
    static const QString stops = QStringLiteral("/:*?\"<>|\r\n\\");
    for (int i = 0; i < name.size(); ++i) {
        if (stops.contains(name.at(i))) {
            name.truncate(i);
            break;
        }
    }
    return name;
}

QString fileNameFromDisposition(const QString& value, const QString& charset, bool percentDecodeFirst)
{
    if (value.isEmpty())
        return QString();
    // Decoding before the split means that an encoded ";" or "=" acts as a separator below.
    const QString text = percentDecodeFirst ? percentDecode(value, charset) : value;
    QString name;
    bool found = false;
    for (const QString& piece : text.split(QLatin1Char(';'))) {
        const int eq = piece.indexOf(QLatin1Char('='));
        // The key must be exactly "filename" in lower case, so a "filename*" parameter is passed
        // over. Only the first "=" splits the piece, which lets the value hold more of them, such
        // as Base64 padding.
        if (eq < 0 || piece.left(eq).trimmed() != QLatin1String("filename"))
            continue;
        name = piece.mid(eq + 1).trimmed();
        if (name.startsWith(QLatin1Char('"')))
            name = name.mid(1, name.size() - 2);
        found = true;
        break;
    }
    if (!found)
        return QString();
    name = name.trimmed();
    if (name.startsWith(QLatin1String("=?UTF-8?"))) {
        // The payload is the last piece but one: "=?UTF-8?B?YS50eHQ=?=" splits into "=", "UTF-8",
        // "B", "YS50eHQ=" and "=", and the fourth decodes to "a.txt". If decoding fails, the name
        // stays as it was. fromLatin1 makes one character of each byte, because percentDecode
        // works on characters of byte size.
        const QStringList pieces = name.split(QLatin1Char('?'));
        QByteArray decoded;
        if (pieces.size() >= 2 && decodeBase64Strict(pieces.at(pieces.size() - 2), decoded))
            name = percentDecode(QString::fromLatin1(decoded), QString());
    }
    return name;
}

uint64_t fileSizeFromQuery(const QString& url)
{
    int key = url.indexOf(QLatin1String("filesize="), 0, Qt::CaseInsensitive);
    // Has to match the key that was found, since the number starts right behind it: for
    // "filesize=1024&n=1" start is 9, end is 13 and the result 1024.
    int keyLength = 9;
    if (key < 0) {
        key = url.indexOf(QLatin1String("file_size="), 0, Qt::CaseInsensitive);
        keyLength = 10;
    }
    if (key < 0)
        return 0;
    const int start = key + keyLength;
    int end = url.indexOf(QLatin1Char('&'), start);
    if (end < 0)
        end = url.size();
    bool ok = false;
    // Text that is not wholly a number, or does not fit 64 signed bits, clears ok and ends as 0,
    // the same answer as for an absent size.
    const qlonglong size = url.mid(start, end - start).toLongLong(&ok);
    return ok && size > 0 ? uint64_t(size) : 0;
}

QString safeDownloadName(const QString& name, bool refuseSeparators)
{
    // Both positions are -1 when there is no separator, and mid(0) then keeps the whole name;
    // "a\b/c.txt" gives "c.txt".
    const int cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0 && refuseSeparators)
        return QString();
    const QString last = fitDownloadName(name.mid(cut + 1));
    // Tested after fitting, because taking out direction controls can leave "..", or nothing, of a
    // name that looked different before.
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String(".."))
        return QString();
    for (const QChar c : last) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.unicode() == 0xFFFF)
            return QString();
    }
    return last;
}

QString fitDownloadName(const QString& name, const QString& beforeExtension)
{
    // Embedding, override and isolate controls turn how a name reads
    // ("\u202Efdp.exe" shows as "exe.pdf").
    QString clean;
    clean.reserve(name.size());
    for (const QChar c : name) {
        const ushort u = c.unicode();
        if (!(u >= 0x202A && u <= 0x202E) && !(u >= 0x2066 && u <= 0x2069))
            clean += c;
    }
    constexpr int maxBytes = 255; // a file name, in UTF-8
    auto bytes = [](const QString& text) { return int(text.toUtf8().size()); };
    QString stem = clean;
    QString tail = beforeExtension;
    const int dot = clean.lastIndexOf(QLatin1Char('.'));
    // The extension is kept apart only if it fits together with the inserted text; a longer one
    // counts as part of the stem and may be cut. For "a.txt" with "(1)" the stem is "a" and the
    // tail "(1).txt". The inserted text itself is not cut, so the limit holds only if it is at
    // most 255 bytes.
    if (dot >= 0 && bytes(beforeExtension + clean.mid(dot)) < maxBytes) {
        stem = clean.left(dot);
        tail += clean.mid(dot);
    }
    if (bytes(stem + tail) <= maxBytes)
        return stem + tail;
    // Whole characters off the stem's end, never half a surrogate pair.
    int room = maxBytes - bytes(tail);
    // Counts UTF-16 units of the stem, while room counts UTF-8 bytes: 300 letters "a" before
    // ".txt" leave a room of 251, so 251 letters stay and the name has 255 bytes.
    int keep = 0;
    while (keep < stem.size()) {
        // A surrogate pair is measured and kept as one step of two units, which take four bytes
        // together.
        const int step = stem.at(keep).isHighSurrogate() && keep + 1 < stem.size() ? 2 : 1;
        const int size = bytes(stem.mid(keep, step));
        if (size > room)
            break;
        room -= size;
        keep += step;
    }
    return stem.left(keep) + tail;
}

QString safeDispositionName(const QString& value, const QString& charset, bool percentDecodeFirst)
{
    // First pass without percent-decoding; a Base64 word is decoded even here.
    if (safeDownloadName(fileNameFromDisposition(value, charset, false), true).isEmpty())
        return QString();
    bool bytesOnly = true;
    for (const QChar c : value)
        bytesOnly = bytesOnly && c.unicode() <= 0xFF;
    // The second pass judges the decoded form: "a%2Fb.txt" has no separator in the first pass but
    // becomes "a/b.txt" here and is refused.
    return safeDownloadName(fileNameFromDisposition(value, charset, percentDecodeFirst && bytesOnly), true);
}
