/*
 * Flattens values for the line-based stores and decodes lines read back from them.
 */
#include "browserdata/StoredText.h"

QString withoutLineBreaks(const QString& text)
{
    if (!hasLineBreak(text))
        return text;
    // Each break character becomes one space, so CR LF turns into two and the length stays the
    // same.
    QString out = text;
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

QString decodeStoredLine(const QByteArray& line)
{
    const int length = line.endsWith('\r') ? line.size() - 1 : line.size();
    return QString::fromUtf8(line.constData(), length);
}
