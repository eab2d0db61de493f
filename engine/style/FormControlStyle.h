#pragma once
#include <QProxyStyle>
#include <QRgb>

// The engine's look of form controls: flat boxes with thin borders, soft
// gradients and small shadows, check boxes and radio buttons from the
// built-in images, a darker palette with the night skin. The engine paints
// its controls through the application style (no widget, the state comes in
// the option), so this is the style of the engine's QApplication. Sizes and
// paddings are the user style sheet's part. Engine thread only.
class FormControlStyle : public QProxyStyle {
public:
    struct Colours {
        QRgb border;
        QRgb fill;
        QRgb shade[2];
        QRgb focusBorder;
        QRgb focusFill;
        QRgb focusShade[2];
        QRgb bodyTop;       // buttons and the list arrow area
        QRgb bodyBottom;
        QRgb arrow;
    };
    static const Colours& colours(bool night);

    // The size of the system font keywords' font.
    static constexpr int kSystemFontPixels = 14;
    // Sets this style, the selection colours and the system font on the application; the
    // engine reads both when a page is made, so this runs before the first.
    static void install();
    // The process's skin: one for all pages. Pages repaint on their own.
    static void setNightTheme(bool night);
    static bool nightTheme();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;

    // The right padding of a list box's text, from its font size in pixels:
    // the size class's padding, at least the font size plus the vertical ones.
    static int menuListRightPadding(int fontPixels);

private:
    FormControlStyle();
};
