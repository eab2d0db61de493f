/*
 * Turns a page's viewport meta element into scale limits, a width and scaling flags. fromFrame
 * walks the document's meta elements in order, isViewportMeta picks the first that qualifies, and
 * parse reads its content in one left-to-right pass. Unknown keys are skipped, and a repeated key
 * is read again, so a later usable value replaces the earlier one. The present flag tells a page
 * whose viewport meta is empty from a page that has none.
 */
#include "engine/page/ViewportMeta.h"

#include <QWebElement>
#include <QWebFrame>
#include <algorithm>

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char(',') || c == QLatin1Char(';') || c.isSpace();
}

// The leading number of a value ("1.5px" is 1.5); false without one.
bool leadingNumber(const QString& value, double& out)
{
    int end = 0;
    bool digits = false;
    bool dot = false;
    if (end < value.size() && (value[end] == QLatin1Char('+') || value[end] == QLatin1Char('-')))
        ++end;
    for (; end < value.size(); ++end) {
        const QChar c = value[end];
        if (c.isDigit() && c.unicode() < 128)
            digits = true;
        else if (c == QLatin1Char('.') && !dot)
            dot = true;
        else
            break;
    }
    if (!digits)
        return false;
    bool ok = false;
    out = value.left(end).toDouble(&ok);
    return ok;
}

// Words and numbers end on one scale: "yes" gives 1, "0.05" is raised to 0.1 and "20" is cut to
// 10, while "no", "0" and "-2" give 0, which stands for unset.
float scaleValue(const QString& value)
{
    const QString v = value.toLower();
    if (v == QLatin1String("yes"))
        return 1.0f;
    if (v == QLatin1String("device-width") || v == QLatin1String("device-height"))
        return 10.0f;
    double number = 0;
    if (!leadingNumber(v, number) || !(number > 0))
        return 0;
    return float(std::clamp(number, 0.1, 10.0));
}

} // namespace

ViewportMeta ViewportMeta::parse(const QString& content)
{
    ViewportMeta meta;
    meta.present = true;
    const int n = content.size();
    int i = 0;
    while (i < n) {
        while (i < n && isSeparator(content[i]))
            ++i;
        const int keyStart = i;
        while (i < n && !isSeparator(content[i]) && content[i] != QLatin1Char('='))
            ++i;
        const QString rawKey = content.mid(keyStart, i - keyStart);
        const QString key = rawKey.toLower();
        while (i < n && content[i].isSpace())
            ++i;
        QString value;
        if (i < n && content[i] == QLatin1Char('=')) {
            ++i;
            while (i < n && content[i].isSpace())
                ++i;
            const int valueStart = i;
            while (i < n && !isSeparator(content[i]))
                ++i;
            value = content.mid(valueStart, i - valueStart);
        }
        // For "=5" the value has been read past by now; with no key to take it, it is dropped.
        if (key.isEmpty()) {
            if (i < n && !isSeparator(content[i]))
                ++i; // a stray '='
            continue;
        }
        if (rawKey == QLatin1String("vq-user-scalable")) {
            const QString v = value.toLower();
            double number = 0;
            meta.hasVqUserScalable = true;
            meta.vqUserScalable = !(v == QLatin1String("no") || (leadingNumber(v, number) && number > -1 && number < 1));
        } else if (key == QLatin1String("initial-scale"))
            meta.initialScale = scaleValue(value);
        else if (key == QLatin1String("minimum-scale"))
            meta.minimumScale = scaleValue(value);
        else if (key == QLatin1String("maximum-scale"))
            meta.maximumScale = scaleValue(value);
        else if (key == QLatin1String("user-scalable")) {
            // "no", "0" and "0.5" forbid scaling; "1", "-1", an empty value or an unknown word
            // allow it.
            const QString v = value.toLower();
            double number = 0;
            meta.userScalable = !(v == QLatin1String("no") || (leadingNumber(v, number) && number > -1 && number < 1));
        } else if (key == QLatin1String("width")) {
            const QString v = value.toLower();
            double number = 0;
            // "980.7" gives 980; "0.5", "20000" or a word leaves the width as an earlier key set
            // it.
            if (v == QLatin1String("device-width"))
                meta.width = -1;
            else if (leadingNumber(v, number) && number >= 1 && number <= 10000)
                meta.width = int(number);
        }
    }
    return meta;
}

bool ViewportMeta::isViewportMeta(const QString& name, const QString& content)
{
    // A meta without a name that gives a width is taken as one too.
    if (name.isEmpty())
        return content.contains(QLatin1String("width="));
    // Blanks and case are ignored here, so " Viewport " matches.
    return name.trimmed().compare(QLatin1String("viewport"), Qt::CaseInsensitive) == 0;
}

ViewportMeta ViewportMeta::fromFrame(QWebFrame* frame)
{
    if (!frame)
        return ViewportMeta();
    for (const QWebElement& meta : frame->findAllElements(QStringLiteral("meta"))) {
        if (isViewportMeta(meta.attribute(QStringLiteral("name")), meta.attribute(QStringLiteral("content"))))
            return parse(meta.attribute(QStringLiteral("content")));
    }
    return ViewportMeta();
}
