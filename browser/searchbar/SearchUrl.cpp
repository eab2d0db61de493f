/*
 * Turns typed text into a search address by decoding and encoding it again. Decoding first keeps
 * escapes from being doubled: "%2B" becomes "+" and then "%2B" again, not "%252B". A failure comes
 * back as an empty optional, which buildSearchUrl passes on.
 */
#include "browser/searchbar/SearchUrl.h"

#include <QTextCodec>

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
}

} // namespace

std::optional<QString> encodeSearchQuery(const QString& query)
{
    const QByteArray in = query.toUtf8();
    QByteArray decoded;
    for (int i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            decoded += in[i];
            continue;
        }
        // Both digits must lie inside the text: "%41" gives 4 * 16 + 1 = 65, "A", while a final
        // "%4" gives -1 and fails.
        const int hi = i + 2 < in.size() ? hexValue(in[i + 1]) : -1;
        const int lo = hi >= 0 ? hexValue(in[i + 2]) : -1;
        if (lo < 0)
            return std::nullopt;
        decoded += char(hi * 16 + lo);
        i += 2;
    }
    QTextCodec::ConverterState state;
    // Run for its state alone. A lone "%C3" starts a sequence that never ends and shows up in
    // remainingChars.
    QTextCodec::codecForName("UTF-8")->toUnicode(decoded.constData(), decoded.size(), &state);
    if (state.invalidChars > 0 || state.remainingChars > 0 || decoded.isEmpty())
        return std::nullopt;
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    // The unsigned type keeps the shift below within 0 to 15 for bytes above 127.
    for (unsigned char c : decoded) {
        if (unreserved(c)) {
            out += QLatin1Char(char(c));
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[c >> 4]);
            out += QLatin1Char(hex[c & 15]);
        }
    }
    return out;
}

std::optional<QString> buildSearchUrl(const QString& hrefTemplate, const QString& query)
{
    std::optional<QString> encoded = encodeSearchQuery(query);
    if (!encoded)
        return std::nullopt;
    QString url = hrefTemplate;
    return url.replace(QStringLiteral("%s"), *encoded);
}
