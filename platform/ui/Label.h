#pragma once
#include <QString>

#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace ui {

// Read-only text: font, colour, alignment, line breaks and line count.
class Label : public View {
public:
    using View::View;

    QString text() const { return m_text; }
    void setText(const QString& text);
    Font font() const { return m_font; }
    void setFont(const Font& font);
    Color textColor() const { return m_textColor; }
    void setTextColor(const Color& color);
    Color highlightedTextColor() const { return m_highlightedColor; }
    void setHighlightedTextColor(const Color& color) { m_highlightedColor = color; setNeedsDisplay(); }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool on) { m_highlighted = on; setNeedsDisplay(); }
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment alignment);
    LineBreakMode lineBreakMode() const { return m_lineBreak; }
    void setLineBreakMode(LineBreakMode mode);
    // 0 means as many as the text needs.
    int numberOfLines() const { return m_lines; }
    void setNumberOfLines(int lines);
    Color shadowColor() const { return m_shadowColor; }
    void setShadowColor(const Color& c) { m_shadowColor = c; setNeedsDisplay(); }
    Size shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(Size s) { m_shadowOffset = s; setNeedsDisplay(); }

    Size sizeThatFits(Size size) const override;
    void drawRect(GraphicsContext& context, const Rect& rect) override;
    // The text's rectangle inside bounds, vertically centred as on the tablet.
    Rect textRectForBounds(const Rect& bounds) const;

private:
    int drawFlags() const;
    // The size of the text as drawn: more than one line wraps by words (by
    // characters in that mode), whatever the truncation mode says.
    Size measuredText(double width) const;
    QString displayedText(double width) const;

    QString m_text;
    Font m_font = Font::systemFontOfSize(17);
    Color m_textColor = blackColor();
    Color m_highlightedColor;
    Color m_shadowColor;
    Size m_shadowOffset { 0, -1 };
    bool m_highlighted = false;
    TextAlignment m_alignment = TextAlignment::Left;
    LineBreakMode m_lineBreak = LineBreakMode::TailTruncation;
    int m_lines = 1;
};

} // namespace ui
