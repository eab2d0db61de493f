/*
 * Measures, places and draws one string in a view. Measuring, drawing flags and shortening all
 * turn on whether the line count is 1: a single line may be elided, while any other count wraps at
 * the width. Drawing centres the measured height in the bounds, then paints the shadow and the
 * text into rectangles of the same size.
 */
#include "platform/ui/Label.h"

#include <QFontMetricsF>

#include "platform/ui/GraphicsContext.h"

namespace ui {

void Label::setText(const QString& text) { m_text = text; setNeedsDisplay(); }
void Label::setFont(const Font& font) { m_font = font; setNeedsDisplay(); }
void Label::setTextColor(const Color& color) { m_textColor = color; setNeedsDisplay(); }
void Label::setTextAlignment(TextAlignment a) { m_alignment = a; setNeedsDisplay(); }
void Label::setLineBreakMode(LineBreakMode m) { m_lineBreak = m; setNeedsDisplay(); }
// Negative counts become 0, which takes the wrapping path like every count but 1.
void Label::setNumberOfLines(int lines) { m_lines = std::max(0, lines); setNeedsDisplay(); }

Size Label::sizeThatFits(Size size) const
{
    return measuredText(size.width());
}

Size Label::measuredText(double width) const
{
    // A single line ignores the offered width, so the result can be wider than the space the
    // caller has.
    if (m_lines == 1)
        return m_font.sizeOfText(m_text, 0, m_lineBreak, m_lines);
    // Truncation modes wrap by word here. drawFlags() makes the same choice; if the two differed,
    // the drawn lines would not match the measured height.
    const LineBreakMode wrap = m_lineBreak == LineBreakMode::CharacterWrap ? LineBreakMode::CharacterWrap : LineBreakMode::WordWrap;
    return m_font.sizeOfText(m_text, width, wrap, m_lines);
}

int Label::drawFlags() const
{
    int flags = Qt::AlignVCenter;
    switch (m_alignment) {
    case TextAlignment::Left: flags |= Qt::AlignLeft; break;
    case TextAlignment::Center: flags |= Qt::AlignHCenter; break;
    case TextAlignment::Right: flags |= Qt::AlignRight; break;
    }
    if (m_lines != 1)
        flags |= m_lineBreak == LineBreakMode::CharacterWrap ? Qt::TextWrapAnywhere : Qt::TextWordWrap;
    return flags;
}

QString Label::displayedText(double width) const
{
    if (m_lines != 1)
        return m_text;
    Qt::TextElideMode elide = Qt::ElideNone;
    switch (m_lineBreak) {
    case LineBreakMode::HeadTruncation: elide = Qt::ElideLeft; break;
    case LineBreakMode::TailTruncation: elide = Qt::ElideRight; break;
    case LineBreakMode::MiddleTruncation: elide = Qt::ElideMiddle; break;
    default: break;
    }
    if (elide == Qt::ElideNone)
        return m_text;
    // Elision uses the font the text is drawn with, and text that fits the width comes back
    // unchanged.
    return QFontMetricsF(m_font.qfont()).elidedText(m_text, elide, width);
}

Rect Label::textRectForBounds(const Rect& b) const
{
    Size fit = measuredText(b.width());
    // Text 20 high in bounds 50 high starts 15 below the top. Taller text is limited to the
    // bounds' height and starts at their top.
    double h = std::min(fit.height(), b.height());
    return Rect(b.x(), b.y() + (b.height() - h) / 2, b.width(), h);
}

void Label::drawRect(GraphicsContext& context, const Rect&)
{
    if (m_text.isEmpty())
        return;
    Rect r = textRectForBounds(bounds());
    QString shown = displayedText(r.width());
    // The shadow goes first so that the text covers it where they overlap.
    if (m_shadowColor.isValid() && m_shadowColor.alpha() > 0)
        context.drawText(shown, r.translated(m_shadowOffset.width(), m_shadowOffset.height()), m_font.qfont(),
                         m_shadowColor, drawFlags());
    // Without a valid highlight colour, a highlighted label keeps its normal text colour.
    Color color = m_highlighted && m_highlightedColor.isValid() ? m_highlightedColor : m_textColor;
    context.drawText(shown, r, m_font.qfont(), color, drawFlags());
}

} // namespace ui
