/*
 * Turns setting text into numbers, flags and unquoted strings, and back again. parseHexOrInt()
 * picks the base from the prefix and hands the digits to strictHex() or valueToInt(). Both
 * accumulate in 64 bits and give 0 once the result leaves the range of int.
 */
#include "foundation/resources/ValueConversions.h"
#include "foundation/text/HexDigit.h"

#include <cstdint>
#include <limits>

namespace {

bool fitsInt(int64_t value)
{
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

// The whole text, white space around it aside, as a base-16 number.
int strictHex(const QString& text)
{
    const QString digits = text.trimmed();
    if (digits.isEmpty())
        return 0;
    int64_t value = 0;
    for (QChar c : digits) {
        const int d = hexDigitValue(c);
        if (d < 0)
            return 0;
        value = value * 16 + d;
        // Checked after each digit, so the 64-bit value cannot overflow on long input. "7FFFFFFF"
        // is the largest accepted; "80000000" gives 0.
        if (!fitsInt(value))
            return 0;
    }
    return static_cast<int>(value);
}

} // namespace

QString intToString(int value)
{
    return QString::number(value);
}

QString boolToString(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

bool parseBool(const QString& text)
{
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

int valueToInt(const QString& text)
{
    int i = 0;
    const int n = text.size();
    while (i < n && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    bool anyDigit = false;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        anyDigit = true;
        value = value * 10 + (text[i].unicode() - '0');
        // One past the range still fits when negative (INT_MIN).
        if (value > int64_t(std::numeric_limits<int>::max()) + 1)
            return 0;
    }
    if (!anyDigit)
        return 0;
    if (negative)
        value = -value;
    // "2147483648" passes the check in the loop but gives 0 here, while "-2147483648" is valid.
    return fitsInt(value) ? static_cast<int>(value) : 0;
}

int parseHexOrInt(const QString& text)
{
    // The prefix must be at the very start: "0x1F" gives 31, but " 0x1F" goes to valueToInt(),
    // which stops at the x and gives 0.
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return strictHex(text.mid(2));
    if (text.startsWith(QLatin1String("x"), Qt::CaseInsensitive))
        return strictHex(text.mid(1));
    return valueToInt(text);
}

QString quoteString(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString stripQuotes(const QString& text)
{
    const QString trimmed = text.trimmed();
    // A lone quote is both first and last character, hence the size check. White space inside the
    // quotes is kept.
    if (trimmed.size() >= 2 && trimmed.front() == '"' && trimmed.back() == '"')
        return trimmed.mid(1, trimmed.size() - 2);
    return trimmed;
}
