/*
 * Reads one Set-Cookie value into a CookieRecord and decides whether it may be stored.
 * parseSetCookie splits off name and value, hands each attribute to applyAttribute and then fills
 * in a missing domain and path from the URL; expiries go through applyExpiry and, for dates,
 * parseCookieDate. isStorableCookieText and validateCookieDomain have to run on the filled record,
 * since parsing lets through names and domains that these refuse. Apart from the public suffix
 * list, nothing is kept between calls.
 */
#include "net/cookie/SetCookieParser.h"
#include <QStringList>
#include <libpsl.h>
#include <limits>

namespace {

// The order matters: the index found is the month less one, and parseCookieDate adds 1 for
// daysToMonthStart.
const char* const kMonths[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

bool isOneOf(const QString& word, const char* const* names, int count, int* index = nullptr,
    Qt::CaseSensitivity cs = Qt::CaseInsensitive)
{
    for (int i = 0; i < count; ++i) {
        if (word.compare(QLatin1String(names[i]), cs) == 0) {
            if (index)
                *index = i;
            return true;
        }
    }
    return false;
}

bool toInt(const QString& text, int& out)
{
    bool ok = false;
    out = text.trimmed().toInt(&ok, 10);
    return ok;
}

// Days from 1970-01-01 to the first of the month (Gregorian, proleptic).
int64_t daysToMonthStart(int64_t year, int month)
{
    // January and February count as the end of the year before, which puts the leap day last in
    // the shifted year.
    year -= month <= 2;
    // The calendar repeats every 400 years, or 146097 days; subtracting 399 makes the division
    // round down for negative years.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yoe = year - era * 400;
    const int64_t mp = (month + 9) % 12;
    // Days from 1 March to the start of the month: April has mp 1 and gives 155 / 5 = 31.
    const int64_t doy = (153 * mp + 2) / 5;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the count for 1970-01-01, so that day gives 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

// A non-negative decimal count of seconds.
bool parseSeconds(const QString& text, int64_t& out)
{
    // Eighteen digits stay below 10^18 and fit int64_t, so the loop cannot overflow.
    if (text.isEmpty() || text.size() > 18)
        return false;
    int64_t value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + (c.unicode() - '0');
    }
    out = value;
    return true;
}

// 1970-01-01 00:00:01: an expiry that is set and over.
constexpr int64_t kLongPast = 1;

bool applyExpiry(CookieRecord& record, const QString& key, const QString& value, int64_t now)
{
    const QString lower = value.toLower();
    int64_t seconds = 0;
    const bool marked = lower.contains(QLatin1String("gmt")) || lower.contains(QLatin1String("utc"));
    // A bare number is seconds from now for either key: with now at 1000, "3600" gives 4600. Zero
    // leaves the expiry as it was; a Max-Age of zero does not get here, since applyAttribute
    // handles it first.
    if (!marked && parseSeconds(value, seconds)) {
        if (seconds > 0) {
            if (seconds > std::numeric_limits<int64_t>::max() - now)
                return false;
            record.expiry = now + seconds;
        }
        return true;
    }
    // An Expires is always a date; a Max-Age only when it names a zone.
    if (!marked && key != QLatin1String("expires"))
        return false;
    // A false travels up through applyAttribute and makes parseSetCookie refuse the whole cookie.
    if (!parseCookieDate(value, seconds))
        return false;
    // The epoch and anything before it are past dates, not "no expiry".
    record.expiry = seconds > 0 ? seconds : kLongPast;
    return true;
}

// "0", "-1", "-3600": a whole number of seconds not above zero.
bool isZeroOrNegative(const QString& text)
{
    QString digits = text;
    if (digits.startsWith(QLatin1Char('-')))
        digits.remove(0, 1);
    if (digits.isEmpty())
        return false;
    // The number itself is not computed, so its length is free: "-0" and "00" pass, "07" does not.
    bool nonZero = false;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        nonZero = nonZero || c != QLatin1Char('0');
    }
    return !nonZero || text.startsWith(QLatin1Char('-'));
}

// Handles one stripped attribute; false refuses the whole value.
bool applyAttribute(CookieRecord& record, const QString& attribute, int64_t now)
{
    const int eq = attribute.indexOf(QLatin1Char('='));
    // A word without "=" is a flag; unknown ones, and the empty text between two semicolons, are
    // ignored.
    if (eq < 0) {
        if (attribute.compare(QLatin1String("secure"), Qt::CaseInsensitive) == 0)
            record.secure = true;
        else if (attribute.compare(QLatin1String("httponly"), Qt::CaseInsensitive) == 0)
            record.httpOnly = true;
        return true;
    }
    const QString key = attribute.left(eq).toLower();
    const QString value = attribute.mid(eq + 1);
    // Must come before applyExpiry, which would leave the expiry alone for "0" and refuse "-1".
    if (key == QLatin1String("max-age") && isZeroOrNegative(value)) {
        // A site's way of deleting a cookie (its logout): long past.
        record.expiry = kLongPast;
        return true;
    }
    if (key == QLatin1String("expires") || key == QLatin1String("max-age"))
        return applyExpiry(record, key, value, now);
    // Path and domain overwrite, so the last one given wins. An empty path is replaced in
    // parseSetCookie; an empty domain becomes "." and fails validateCookieDomain.
    if (key == QLatin1String("path"))
        record.path = value;
    else if (key == QLatin1String("domain"))
        record.domain = value.startsWith(QLatin1Char('.')) ? value : QLatin1Char('.') + value;
    else if (key == QLatin1String("secure"))
        record.secure = true;
    else if (key == QLatin1String("version")) {
        if (!toInt(value, record.version))
            record.version = 0;
    } else if (key == QLatin1String("port"))
        record.port = value;
    else if (key == QLatin1String("discard"))
        record.discard = true;
    return true;
}

QString defaultPath(const QUrl& url)
{
    // For "/a/b" the first slash is at 0 and the answer is "/", so a cookie without a Path counts
    // for the whole host.
    const QString path = url.path(QUrl::FullyDecoded);
    const int slash = path.indexOf(QLatin1Char('/'));
    if (slash > 0)
        return path.left(slash + 1);
    return QStringLiteral("/");
}

} // namespace

bool parseCookieDate(const QString& text, int64_t& seconds)
{
    // Tokens between delimiters, read in order: the first time of day, the
    // first day of month, the first month name and the first year win;
    // anything else (weekdays, zones, offsets) is passed over.
    auto isDelimiter = [](QChar c) {
        // The colon is not a delimiter, which keeps 08:49:37 in one token, while "-" is one, so
        // 06-Nov-1994 makes three.
        const ushort u = c.unicode();
        return u == 0x09 || (u >= 0x20 && u <= 0x2F) || (u >= 0x3B && u <= 0x40) || (u >= 0x5B && u <= 0x60)
            || (u >= 0x7B && u <= 0x7E);
    };
    auto isDigit = [](const QString& token, int i) {
        return i < token.size() && token.at(i) >= QLatin1Char('0') && token.at(i) <= QLatin1Char('9');
    };
    // min to max digits from i, not followed by a digit; their value in out.
    auto digits = [&](const QString& token, int& i, int min, int max, int& out) {
        int n = 0;
        out = 0;
        while (n < max && isDigit(token, i)) {
            out = out * 10 + (token.at(i).unicode() - '0');
            ++i;
            ++n;
        }
        return n >= min && !isDigit(token, i);
    };
    bool foundTime = false, foundDay = false, foundMonth = false, foundYear = false;
    int hour = 0, minute = 0, second = 0, day = 0, month = 0, year = 0;
    const int n = text.size();
    for (int from = 0; from < n;) {
        while (from < n && isDelimiter(text.at(from)))
            ++from;
        int to = from;
        while (to < n && !isDelimiter(text.at(to)))
            ++to;
        const QString token = text.mid(from, to - from);
        from = to;
        if (token.isEmpty())
            continue;
        int i = 0, h = 0, m = 0, s = 0;
        // h, m and s are scratch values; hour, minute and second change when all three parts fit.
        // A lone "06" fails at the missing colon and is tried as a day next.
        if (!foundTime && digits(token, i, 1, 2, h) && i < token.size() && token.at(i++) == QLatin1Char(':')
            && digits(token, i, 1, 2, m) && i < token.size() && token.at(i++) == QLatin1Char(':')
            && digits(token, i, 1, 2, s)) {
            foundTime = true;
            hour = h, minute = m, second = s;
            continue;
        }
        int value = 0;
        // Tried before the year, so the first number of one or two digits is the day; 1994 fails
        // here because a third digit follows.
        if (!foundDay && (i = 0, digits(token, i, 1, 2, value))) {
            foundDay = true;
            day = value;
            continue;
        }
        if (!foundMonth && token.size() >= 3 && isOneOf(token.left(3), kMonths, 12, &month)) {
            foundMonth = true;
            continue;
        }
        if (!foundYear && (i = 0, digits(token, i, 2, 4, value))) {
            foundYear = true;
            year = value;
        }
    }
    // Two-digit years: 94 becomes 1994, 70 becomes 1970 and 69 becomes 2069.
    if (year >= 70 && year <= 99)
        year += 1900;
    else if (year >= 0 && year <= 69)
        year += 2000;
    if (!foundTime || !foundDay || !foundMonth || !foundYear)
        return false;
    if (day < 1 || day > 31 || year < 1601 || hour > 23 || minute > 59 || second > 59)
        return false;
    // The day must exist in its month: 31 February is no date.
    if (day > daysToMonthStart(month == 11 ? year + 1 : year, month == 11 ? 1 : month + 2) - daysToMonthStart(year, month + 1))
        return false;
    // Sun, 06 Nov 1994 08:49:37 GMT gives 9075 days and 31777 seconds, 784111777 in all.
    const int64_t days = daysToMonthStart(year, month + 1) + (int64_t(day) - 1);
    seconds = days * 86400 + hour * 3600 + minute * 60 + second;
    return true;
}

bool parseSetCookie(CookieRecord& record, const QUrl& url, const QString& value, int64_t now)
{
    const int eq = value.indexOf(QLatin1Char('='));
    bool readAttributes = false;
    // Without "=" the whole text becomes the name, so "a; Secure" keeps its semicolon and
    // isStorableCookieText refuses it.
    if (eq < 0) {
        record.name = value;
        record.value.clear();
    } else {
        record.name = value.left(eq).trimmed();
        const int semi = value.indexOf(QLatin1Char(';'));
        if (semi < 0) {
            record.value = value.mid(eq + 1);
        } else {
            record.value = semi > eq ? value.mid(eq + 1, semi - eq - 1) : value.mid(eq + 1);
            readAttributes = true;
            const int n = value.size();
            // pos stands on a semicolon in each round: "id=7; Path=/; Secure" gives the value "7",
            // then the attributes "Path=/" and "Secure".
            for (int pos = semi; pos < n;) {
                int next = value.indexOf(QLatin1Char(';'), pos + 1);
                if (next < 0)
                    next = n;
                if (!applyAttribute(record, value.mid(pos + 1, next - pos - 1).trimmed(), now))
                    return false;
                pos = next;
            }
        }
    }

    // Defaults come after the attributes, so a domain or path that was given stands.
    if (record.domain.isEmpty()) {
        const QString host = url.host();
        record.domain = host.isEmpty() || host.startsWith(QLatin1Char('.')) ? host : QLatin1Char('.') + host;
    }
    if (record.path.isEmpty())
        record.path = defaultPath(url);
    // With a fresh record, an empty host is the one case that leaves the dot missing;
    // validateCookieDomain refuses the empty domain and "." alike.
    if (readAttributes && !record.domain.startsWith(QLatin1Char('.')))
        record.domain.prepend(QLatin1Char('.'));
    return true;
}

bool validateCookieDomain(const CookieRecord& record, const QUrl& url)
{
    // A domain of nothing but dots names no host: refused.
    QString bare = record.domain;
    while (bare.startsWith(QLatin1Char('.')))
        bare.remove(0, 1);
    if (bare.isEmpty())
        return false;
    const QString host = url.host();
    const QString dotted = host.startsWith(QLatin1Char('.')) ? host : QLatin1Char('.') + host;
    return dotted.endsWith(record.domain, Qt::CaseInsensitive) && !isPublicSuffix(bare);
}

bool isPublicSuffix(const QString& domain)
{
    // The newest of the built-in list and Debian's public suffix file.
    static const psl_ctx_t* const list = [] {
        // Loaded on the first call and kept for the life of the program. Without a list no domain
        // counts as a public suffix.
        const psl_ctx_t* latest = psl_latest(nullptr);
        return latest ? latest : psl_builtin();
    }();
    QString bare = domain.toLower();
    while (bare.startsWith(QLatin1Char('.')))
        bare.remove(0, 1);
    if (bare.isEmpty() || !list)
        return false;
    // Without the implicit "*" rule, so that single-label hosts of a local
    // network ("localhost", "intranet") keep their cookies.
    return psl_is_public_suffix2(list, bare.toUtf8().constData(), PSL_TYPE_ANY | PSL_TYPE_NO_STAR_RULE) != 0;
}

bool isStorableCookieText(const CookieRecord& record, int maxBytes)
{
    // One character stands for one byte here; name and value together may reach maxBytes exactly.
    if (record.name.size() + record.value.size() > maxBytes)
        return false;
    // A line break would end the header line the cookie is later sent in; a tab is let through.
    auto control = [](QChar c) { return (c.unicode() < 0x20 && c != QLatin1Char('\t')) || c.unicode() == 0x7F; };
    for (QChar c : record.name) {
        if (control(c) || c == QLatin1Char(';') || c == QLatin1Char('='))
            return false;
    }
    // No ";" test is needed for a record from parseSetCookie: one remains in the value just when
    // the name holds one too.
    for (QChar c : record.value) {
        if (control(c))
            return false;
    }
    return true;
}
