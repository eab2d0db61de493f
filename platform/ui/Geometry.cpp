/*
 * Converts rectangles to and from the text form "{{x, y}, {w, h}}". Numbers are written with the
 * fewest digits that read back as the same double.
 */
#include "platform/ui/Geometry.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace ui {

namespace {
QString number(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }
} // namespace

QString stringFromRect(const Rect& rect)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(number(rect.x()), number(rect.y()), number(rect.width()), number(rect.height()));
}

Rect rectFromString(const QString& text)
{
    static const QRegularExpression form(QStringLiteral(
        "^\\s*\\{\\s*\\{\\s*([-+0-9.eE]+)\\s*,\\s*([-+0-9.eE]+)\\s*\\}\\s*,\\s*\\{\\s*([-+0-9.eE]+)\\s*,\\s*([-+0-9.eE]+)\\s*\\}\\s*\\}\\s*$"));
    const QRegularExpressionMatch match = form.match(text);
    // Reading is all or nothing: one bad number yields an empty rectangle.
    if (!match.hasMatch())
        return Rect();
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        // The pattern checks only which characters occur, so "1-2" matches and is refused here.
        v[i] = match.captured(i + 1).toDouble(&ok);
        if (!ok || !std::isfinite(v[i]))
            return Rect();
    }
    return Rect(v[0], v[1], v[2], v[3]);
}

} // namespace ui
