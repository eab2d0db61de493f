/*
 * Turns a response's caching headers into the moment it goes stale, in seconds since 1970.
 * CacheHeaders::fromResponse parses the header texts, and expiryTime combines freshnessLifetime
 * and currentAge on the result. NaN stands for a missing or unreadable value, so the calculations
 * test a field with isfinite before they use it.
 */
#include "net/cache/HttpFreshness.h"

#include "net/transaction/ResourceResponse.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <QTime>
#include <cmath>
#include <limits>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Returns 0 for a word that is no month, which parseHttpDate relies on as its false case.
int monthNumber(const QString& name)
{
    static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
        "jul", "aug", "sep", "oct", "nov", "dec"};
    for (int i = 0; i < 12; ++i) {
        if (name.compare(QLatin1String(kMonths[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    return 0;
}

double parseSeconds(const QString& text)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    return ok && value >= 0 ? double(value) : kNaN;
}

// The value of one Cache-Control directive such as max-age=600.
double directiveSeconds(const QString& cacheControl, const QString& directive)
{
    const QStringList parts = cacheControl.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& raw : parts) {
        const QString part = raw.trimmed();
        const int equals = part.indexOf(QLatin1Char('='));
        // A directive without a value, such as no-cache, is passed over; the first one with the
        // wanted name decides, even if its value is unreadable.
        if (equals < 0 || part.left(equals).trimmed().compare(directive, Qt::CaseInsensitive) != 0)
            continue;
        QString value = part.mid(equals + 1).trimmed();
        // A quoted value is accepted too: max-age="600" gives 600.
        if (value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')) && value.size() >= 2)
            value = value.mid(1, value.size() - 2);
        return parseSeconds(value);
    }
    return kNaN;
}
} // namespace

double parseHttpDate(const QString& text)
{
    // The three forms share their pieces: a day, a month name, a year and
    // hh:mm:ss; the weekday and "GMT" carry nothing.
    static const QRegularExpression separators(QStringLiteral("[\\s,\\-]+"));
    // Splitting at hyphens too turns "06-Nov-94" into 06, Nov and 94, the same pieces as in the
    // other forms.
    const QStringList tokens = text.split(separators, Qt::SkipEmptyParts);
    int day = 0, month = 0, year = -1;
    QTime time;
    for (const QString& token : tokens) {
        if (token.contains(QLatin1Char(':'))) {
            time = QTime::fromString(token, QStringLiteral("H:mm:ss"));
            if (!time.isValid())
                return kNaN;
        } else if (int m = monthNumber(token)) {
            month = m;
        } else if (token.at(0).isDigit()) {
            bool ok = false;
            const int number = token.toInt(&ok);
            if (!ok)
                return kNaN;
            // The day comes first in every form; the year is the other number.
            if (day == 0 && token.size() <= 2)
                day = number;
            else if (year < 0)
                year = number;
        }
    }
    // Two-digit years are split at 70: 94 becomes 1994 and 37 becomes 2037.
    if (year >= 0 && year < 100)
        year += year < 70 ? 2000 : 1900;
    // A day or month that was not found is still 0, which QDate rejects, so such text ends as NaN.
    const QDate date(year, month, day);
    if (!date.isValid() || !time.isValid())
        return kNaN;
    return double(QDateTime(date, time, Qt::UTC).toSecsSinceEpoch());
}

CacheHeaders CacheHeaders::fromResponse(const ResourceResponse& response)
{
    CacheHeaders headers { kNaN, kNaN, kNaN, kNaN, kNaN, false };
    const QString cacheControl = response.httpHeaderField(QStringLiteral("Cache-Control"));
    headers.noCache = cacheControl.contains(QLatin1String("no-cache"), Qt::CaseInsensitive)
        || cacheControl.contains(QLatin1String("no-store"), Qt::CaseInsensitive);
    headers.maxAge = directiveSeconds(cacheControl, QStringLiteral("max-age"));
    headers.age = parseSeconds(response.httpHeaderField(QStringLiteral("Age")));
    headers.date = parseHttpDate(response.httpHeaderField(QStringLiteral("Date")));
    headers.expires = parseHttpDate(response.httpHeaderField(QStringLiteral("Expires")));
    headers.lastModified = parseHttpDate(response.httpHeaderField(QStringLiteral("Last-Modified")));
    return headers;
}

double freshnessLifetime(const CacheHeaders& headers, double now)
{
    if (std::isfinite(headers.maxAge))
        return headers.maxAge;
    // Measuring from the server's own Date keeps a difference between the two clocks out of the
    // lifetime.
    const double base = std::isfinite(headers.date) ? headers.date : now;
    // This is negative when Expires lies before the base; the expiry then falls in the past.
    if (std::isfinite(headers.expires))
        return headers.expires - base;
    // A page last changed 10 days (864000 s) before its Date counts as fresh for one day (86400
    // s).
    if (std::isfinite(headers.lastModified))
        return (base - headers.lastModified) * 0.1;
    return 0;
}

double currentAge(const CacheHeaders& headers, double now)
{
    double apparent = 0;
    // A Date ahead of now gives an age of 0 rather than a negative one, which would lengthen the
    // entry's life.
    if (std::isfinite(headers.date))
        apparent = std::max(0.0, now - headers.date);
    if (std::isfinite(headers.age) && headers.age > apparent)
        return headers.age;
    return apparent;
}

double expiryTime(const CacheHeaders& headers, double now)
{
    // With now 1000, a Date of 940 and max-age=600, the age is 60 and the result 1540.
    return now + freshnessLifetime(headers, now) - currentAge(headers, now);
}

double neverExpires()
{
    return std::numeric_limits<double>::max();
}
