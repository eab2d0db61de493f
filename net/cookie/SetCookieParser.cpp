#include "net/cookie/SetCookieParser.h"
#include <QStringList>
#include <libpsl.h>
#include <limits>

namespace {

const char* const kMonths[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
const char* const kShortDays[] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
const char* const kLongDays[] = { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday" };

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

QStringList splitNonEmpty(const QString& text, QChar separator)
{
    return text.split(separator, Qt::SkipEmptyParts);
}

// Days from 1970-01-01 to the first of the month (Gregorian, proleptic).
int64_t daysToMonthStart(int64_t year, int month)
{
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yoe = year - era * 400;
    const int64_t mp = (month + 9) % 12;
    const int64_t doy = (153 * mp + 2) / 5;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// A non-negative decimal count of seconds.
bool parseSeconds(const QString& text, int64_t& out)
{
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

bool applyExpiry(CookieRecord& record, const QString& value, int64_t now)
{
    const QString lower = value.toLower();
    if (lower.contains(QLatin1String("gmt")) || lower.contains(QLatin1String("utc")))
        return parseCookieDate(value, record.expiry);
    int64_t seconds = 0;
    if (!parseSeconds(value, seconds))
        return false;
    if (seconds > 0) {
        if (seconds > std::numeric_limits<int64_t>::max() - now)
            return false;
        record.expiry = now + seconds;
    }
    return true;
}

// 1970-01-01 00:00:01: an expiry that is set and over.
constexpr int64_t kLongPast = 1;

// "0", "-1", "-3600": a whole number of seconds not above zero.
bool isZeroOrNegative(const QString& text)
{
    QString digits = text;
    if (digits.startsWith(QLatin1Char('-')))
        digits.remove(0, 1);
    if (digits.isEmpty())
        return false;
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
    if (eq < 0) {
        if (attribute.compare(QLatin1String("secure"), Qt::CaseInsensitive) == 0)
            record.secure = true;
        else if (attribute.compare(QLatin1String("httponly"), Qt::CaseInsensitive) == 0)
            record.httpOnly = true;
        return true;
    }
    const QString key = attribute.left(eq).toLower();
    const QString value = attribute.mid(eq + 1);
    if (key == QLatin1String("max-age") && isZeroOrNegative(value)) {
        // A site's way of deleting a cookie (its logout): long past.
        record.expiry = kLongPast;
        return true;
    }
    if (key == QLatin1String("expires") || key == QLatin1String("max-age"))
        return applyExpiry(record, value, now);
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
    const QString path = url.path(QUrl::FullyDecoded);
    const int slash = path.indexOf(QLatin1Char('/'));
    if (slash > 0)
        return path.left(slash + 1);
    return QStringLiteral("/");
}

} // namespace

bool parseCookieDate(const QString& input, int64_t& seconds)
{
    const QString text = input.trimmed();
    const int z = text.lastIndexOf(QLatin1Char(' '));
    if (z < 0)
        return false;
    const int t = z > 0 ? text.lastIndexOf(QLatin1Char(' '), z - 1) : -1;
    if (t < 0)
        return false;
    const int d = text.indexOf(QLatin1Char(' '));
    if (d >= t)
        return false;

    const QStringList time = splitNonEmpty(text.mid(t + 1, z - t - 1), QLatin1Char(':'));
    int hour, minute, second;
    if (time.size() != 3 || !toInt(time[0], hour) || !toInt(time[1], minute) || !toInt(time[2], second))
        return false;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;

    QString weekday = text.left(d);
    const int comma = weekday.indexOf(QLatin1Char(','));
    if (comma >= 0)
        weekday.truncate(comma);
    // Day names are matched as written; month names in any case.
    if (weekday.size() == 3 ? !isOneOf(weekday, kShortDays, 7, nullptr, Qt::CaseSensitive)
                            : !isOneOf(weekday, kLongDays, 7, nullptr, Qt::CaseSensitive))
        return false;

    const QString last = text.mid(z + 1);
    const QString datePart = text.mid(d + 1, t - d - 1);
    QString monthName;
    int day, year;
    if (last.compare(QLatin1String("GMT"), Qt::CaseInsensitive) == 0) {
        const QChar separator = datePart.indexOf(QLatin1Char('-'), 1) > 0 ? QLatin1Char('-') : QLatin1Char(' ');
        const QStringList pieces = splitNonEmpty(datePart, separator);
        if (pieces.size() != 3 || !toInt(pieces[0], day) || !toInt(pieces[2], year))
            return false;
        monthName = pieces[1];
    } else {
        const QStringList pieces = splitNonEmpty(datePart, QLatin1Char(' '));
        if (pieces.size() != 2 || !toInt(pieces[1], day) || !toInt(last, year))
            return false;
        monthName = pieces[0];
    }
    int month = 0;
    if (!isOneOf(monthName.trimmed(), kMonths, 12, &month))
        return false;
    if (year >= 69 && year <= 99)
        year += 1900;
    else if (year >= 0 && year <= 68)
        year += 2000;
    if (year < 1970)
        year = 1970;
    const int64_t days = daysToMonthStart(year, month + 1) + (int64_t(day) - 1);
    seconds = days * 86400 + hour * 3600 + minute * 60 + second;
    return true;
}

bool parseSetCookie(CookieRecord& record, const QUrl& url, const QString& value, int64_t now)
{
    const int eq = value.indexOf(QLatin1Char('='));
    bool readAttributes = false;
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

    if (record.domain.isEmpty()) {
        const QString host = url.host();
        record.domain = host.isEmpty() || host.startsWith(QLatin1Char('.')) ? host : QLatin1Char('.') + host;
    }
    if (record.path.isEmpty())
        record.path = defaultPath(url);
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
    if (record.name.size() + record.value.size() > maxBytes)
        return false;
    auto control = [](QChar c) { return (c.unicode() < 0x20 && c != QLatin1Char('\t')) || c.unicode() == 0x7F; };
    for (QChar c : record.name) {
        if (control(c) || c == QLatin1Char(';') || c == QLatin1Char('='))
            return false;
    }
    for (QChar c : record.value) {
        if (control(c))
            return false;
    }
    return true;
}
