#pragma once
#include <QFont>
#include <QString>

#include "platform/ui/Geometry.h"

namespace ui {

// The tablet's line-break modes.
enum class LineBreakMode { WordWrap = 0, CharacterWrap = 1, Clip = 2, HeadTruncation = 3, TailTruncation = 4, MiddleTruncation = 5 };
enum class TextAlignment { Left = 0, Center = 1, Right = 2 };

// A font by family and point size; text is measured and drawn with Qt.
class Font {
public:
    Font();
    static Font systemFontOfSize(double size);
    static Font boldSystemFontOfSize(double size);
    static Font fontWithName(const QString& family, double size);

    double pointSize() const { return m_font.pointSizeF(); }
    const QFont& qfont() const { return m_font; }
    double lineHeight() const;
    // The size text takes, wrapped to width (no wrap for width <= 0 or one line).
    Size sizeOfText(const QString& text, double width, LineBreakMode mode, int numberOfLines) const;

private:
    explicit Font(QFont font) : m_font(std::move(font)) { }
    QFont m_font;
};

} // namespace ui
