/*
 * Builds Qt fonts by pixel size and measures text with their metrics. Measured sizes are rounded
 * up to whole units so the text is not cut off by a fraction.
 */
#include "platform/ui/Font.h"

#include <QFontMetricsF>
#include <cmath>

namespace ui {

Font::Font()
    : Font(systemFontOfSize(17))
{
}

Font Font::systemFontOfSize(double size)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    // Qt takes only whole pixel sizes above zero: 16.4 becomes 16 and 0.3 becomes 1.
    f.setPixelSize(std::max(1, int(std::lround(size))));
    return Font(f);
}

Font Font::boldSystemFontOfSize(double size)
{
    Font f = systemFontOfSize(size);
    f.m_font.setBold(true);
    return f;
}

Font Font::fontWithName(const QString& family, double size)
{
    QFont f(family);
    f.setPixelSize(std::max(1, int(std::lround(size))));
    return Font(f);
}

double Font::lineHeight() const { return QFontMetricsF(m_font).height(); }

Size Font::sizeOfText(const QString& text, double width, LineBreakMode mode, int numberOfLines) const
{
    QFontMetricsF fm(m_font);
    // Clip and the truncation modes stay on one line whatever numberOfLines says.
    bool wraps = numberOfLines != 1 && width > 0
                 && (mode == LineBreakMode::WordWrap || mode == LineBreakMode::CharacterWrap);
    if (!wraps) {
        double w = fm.horizontalAdvance(text);
        if (width > 0)
            w = std::min(w, width);
        return Size(std::ceil(w), std::ceil(fm.height()));
    }
    int flags = mode == LineBreakMode::CharacterWrap ? Qt::TextWrapAnywhere : Qt::TextWordWrap;
    // The huge height leaves wrapping bounded by width alone; a positive line count then caps the
    // result.
    QRectF r = fm.boundingRect(QRectF(0, 0, width, 1e6), flags, text);
    double h = r.height();
    if (numberOfLines > 0)
        h = std::min(h, numberOfLines * fm.height());
    return Size(std::ceil(std::min(r.width(), width)), std::ceil(h));
}

} // namespace ui
