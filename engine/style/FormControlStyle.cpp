/*
 * Paints form controls as a proxy over the Fusion style. install() puts the style, the selection
 * palette and the font on the application; from then on the draw overrides read the night flag at
 * each call and take their colours from the table it selects. Check boxes, radio buttons and push
 * buttons pass from drawControl() to drawPrimitive(), so both entries give one look, while combo
 * boxes are painted whole in drawComplexControl(). Calls with a null option or painter, and
 * elements not handled here, go to the base style.
 */
#include "engine/style/FormControlStyle.h"

#include "engine/style/BuiltinImageStore.h"
#include "engine/style/ThemeDrawing.h"

#include <QApplication>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>
#include <atomic>

namespace {

// Read afresh at each draw call, so a change shows only when a control is next painted.
std::atomic<bool> g_night { false };

const FormControlStyle::Colours kDay = {
    0xFF9A9A9A, 0xFFFFFFFF, { 0xFFDFDFDF, 0xFFF4F4F4 },
    0xFF0062C3, 0xFFFFFFA2, { 0xFFC5C57D, 0xFFECEC96 },
    0xFFEEEEEE, 0xFFDADADA, 0xFF1B1A1A,
};
// The focus colours equal the plain ones here, so a focused text field looks the same as an
// unfocused one at night.
const FormControlStyle::Colours kNight = {
    0xFF262939, 0xFF111318, { 0xFF0F1115, 0xFF101217 },
    0xFF262939, 0xFF111318, { 0xFF0F1115, 0xFF101217 },
    0xFF252838, 0xFF171921, 0xFF505466,
};

QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}

// Edges on pixel centres, so straight borders stay one crisp pixel.
QPainterPath boxPath(const QRect& rect)
{
    // A box at x = 10 and 100 wide gets its edges at 10.5 and 109.5, the centres of its first and
    // last pixel columns. The radius comes from the full rectangle, not from the inset one.
    const QRectF box = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = ThemeDrawing::defaultCornerRadius(QRectF(rect));
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    return path;
}

// The box of text fields and lists: fill, shade rows under the top border,
// then the border.
void paintBox(QPainter& painter, const QRect& rect, QRgb border, QRgb fill, const QRgb* shade)
{
    // A side of 1 px would shrink to nothing once the half-pixel insets are taken off.
    if (rect.width() < 2 || rect.height() < 2)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPainterPath path = boxPath(rect);
    painter.fillPath(path, argb(fill));
    if (shade) {
        painter.save();
        // The clip keeps the shade rows inside the rounded corners and adds to whatever clip the
        // painter already had. The inner save and restore drop it again before the border is
        // stroked, which would otherwise lose its outer half.
        painter.setClipPath(path, Qt::IntersectClip);
        for (int row = 0; row < 2; ++row)
            painter.fillRect(QRect(rect.left() + 1, rect.top() + 1 + row, rect.width() - 2, 1), argb(shade[row]));
        painter.restore();
    }
    painter.strokePath(path, QPen(argb(border), 1));
    painter.restore();
}

// The border is not stroked: the whole shape is filled with the border colour and the body is laid
// over it, one pixel in. The inner radius is one smaller so that the corners run parallel; a box
// 80 wide and 30 high has 4 outside and 3 inside. A radius of 0 stays 0.
void paintGradientBox(QPainter& painter, const QRect& rect, QRgb border, QRgb top, QRgb bottom)
{
    if (rect.width() < 2 || rect.height() < 2)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const qreal radius = ThemeDrawing::defaultCornerRadius(QRectF(rect));
    QPainterPath outer;
    outer.addRoundedRect(QRectF(rect), radius, radius);
    painter.fillPath(outer, argb(border));
    const QRectF inner = QRectF(rect).adjusted(1, 1, -1, -1);
    QPainterPath body;
    body.addRoundedRect(inner, std::max<qreal>(0, radius - 1), std::max<qreal>(0, radius - 1));
    QLinearGradient gradient(inner.topLeft(), inner.bottomLeft());
    gradient.setColorAt(0, argb(top));
    gradient.setColorAt(1, argb(bottom));
    painter.fillPath(body, QBrush(gradient));
    painter.restore();
}

// Drawn at its own size centred when it is narrower than the box, else
// scaled into it; a missing image draws nothing.
void paintIndicator(QPainter& painter, const QRect& rect, int slot)
{
    const QImage image = BuiltinImageStore::instance().image(slot);
    if (image.isNull() || rect.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Only the widths are compared. A 16 px wide image in a 20 px wide box starts 2 px in, while
    // an image 20 px wide or more is fitted to the whole rectangle, without keeping its
    // proportions.
    if (image.width() < rect.width()) {
        const QPoint at(rect.left() + (rect.width() - image.width()) / 2, rect.top() + (rect.height() - image.height()) / 2);
        painter.drawImage(at, image);
    } else {
        painter.drawImage(rect, image);
    }
    painter.restore();
}

} // namespace

// The proxy takes ownership of the Fusion style it is given.
FormControlStyle::FormControlStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

const FormControlStyle::Colours& FormControlStyle::colours(bool night)
{
    return night ? kNight : kDay;
}

void FormControlStyle::install()
{
    static bool installed = false;
    // Without a QApplication the flag stays false, so a later call can still install the style.
    if (installed || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    installed = true;
    // The application takes ownership of the style. It is set before the palette is read, because
    // setting a style can replace the application palette with the style's own.
    QApplication::setStyle(new FormControlStyle);
    // Pages take their selection colours from the application palette; a
    // page's own palette is not used for them.
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Active, QPalette::Highlight, QColor(181, 213, 255));
    palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(212, 212, 212));
    palette.setColor(QPalette::Active, QPalette::HighlightedText, Qt::black);
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    QApplication::setPalette(palette);
    // The system font keywords (menu, caption, status-bar, -webkit-control...)
    // all take the application font: the engine has one for every keyword.
    QFont system(QStringLiteral("Lucida Grande"));
    // A size in pixels keeps the font the same whatever the screen's resolution in dots per inch.
    system.setPixelSize(kSystemFontPixels);
    system.setWeight(QFont::Normal);
    QApplication::setFont(system);
}

void FormControlStyle::setNightTheme(bool night)
{
    g_night = night;
}

bool FormControlStyle::nightTheme()
{
    return g_night.load();
}

int FormControlStyle::menuListRightPadding(int fontPixels)
{
    // Size classes of controls: regular above 21 px, small from 18, else mini.
    struct Padding {
        int vertical;
        int right;
    };
    const Padding padding = fontPixels > 21 ? Padding { 6, 28 } : fontPixels >= 18 ? Padding { 4, 24 } : Padding { 2, 20 };
    // A 14 px font gets max(20, 4 + 14) = 20, and a 22 px font max(28, 12 + 22) = 34. From 17 px
    // up the sum is the larger one.
    return std::max(padding.right, 2 * padding.vertical + fontPixels);
}

void FormControlStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
    const QWidget* widget) const
{
    if (!option || !painter) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const Colours& c = colours(nightTheme());
    const bool focused = option->state & State_HasFocus;
    switch (element) {
    case PE_PanelLineEdit:
        // Text fields, text areas and search fields; the frame comes with it.
        paintBox(*painter, option->rect, focused ? c.focusBorder : c.border, focused ? c.focusFill : c.fill,
            focused ? c.focusShade : c.shade);
        return;
    case PE_FrameLineEdit:
        return; // the panel drew its border
    case PE_IndicatorCheckBox:
        paintIndicator(*painter, option->rect, (option->state & State_On) ? BuiltinImageStore::CheckBoxSelected : BuiltinImageStore::CheckBox);
        return;
    case PE_IndicatorRadioButton:
        paintIndicator(*painter, option->rect, (option->state & State_On) ? BuiltinImageStore::RadioButtonSelected : BuiltinImageStore::RadioButton);
        return;
    case PE_PanelButtonCommand: {
        // The shadow strips, then the body over them.
        const QRect& r = option->rect;
        // Both strips are translucent and reach below the rectangle. Under the body the nearer row
        // gets both layers and the farther row only the fainter one, which makes the shadow fade
        // out.
        painter->fillRect(r.translated(0, 2), argb(0x0D000000));
        painter->fillRect(r.translated(0, 1), argb(0x19000000));
        paintGradientBox(*painter, r, c.border, c.bodyTop, c.bodyBottom);
        return;
    }
    case PE_FrameFocusRect:
        return; // the page draws its own focus ring
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void FormControlStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
    const QWidget* widget) const
{
    if (!option || !painter) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    switch (element) {
    // Only the indicator is drawn, over the option's whole rectangle; text in the option is not
    // painted.
    case CE_CheckBox:
        drawPrimitive(PE_IndicatorCheckBox, option, painter, widget);
        return;
    case CE_RadioButton:
        drawPrimitive(PE_IndicatorRadioButton, option, painter, widget);
        return;
    case CE_PushButton:
        drawPrimitive(PE_PanelButtonCommand, option, painter, widget);
        // The base style writes the label over the finished panel, so the order matters. A button
        // without text stays a bare panel.
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option); button && !button->text.isEmpty())
            QProxyStyle::drawControl(CE_PushButtonLabel, option, painter, widget);
        return;
    default:
        QProxyStyle::drawControl(element, option, painter, widget);
    }
}

void FormControlStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
    const QWidget* widget) const
{
    if (control != CC_ComboBox || !option || !painter) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const Colours& c = colours(nightTheme());
    const QRect& r = option->rect;
    // A list has no shade rows, and its border and fill do not change with focus.
    paintBox(*painter, r, c.border, c.fill, nullptr);
    // The list's font is not in the option: its box is the font's line plus
    // the paddings and borders.
    const int fontPixels = std::max(10, r.height() - 8);
    const int areaWidth = std::min(r.width(), menuListRightPadding(fontPixels) - 2);
    if (areaWidth <= 2)
        return;
    // QRect::right() is left + width - 1, so the + 1 makes the area end on the box's last column.
    const QRect area(r.right() - areaWidth + 1, r.top(), areaWidth, r.height());
    paintGradientBox(*painter, area, c.border, c.bodyTop, c.bodyBottom);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(argb(c.border), 1));
    // The gradient box may have rounded corners on its left side too; this straight line gives the
    // area a full-height divider.
    painter->drawLine(area.left(), area.top(), area.left(), area.bottom());
    // Half the arrow's width. For an area 18 px wide it is int(3.6) = 3: the strokes start 3 px to
    // either side and 1 px above the centre, and meet 1 px below it.
    const int w = int(0.2 * areaWidth);
    const QPoint centre = area.center();
    const QPoint tip(centre.x(), centre.y() + w / 2);
    painter->setPen(QPen(argb(c.arrow), 1));
    painter->drawLine(QPoint(centre.x() - w, centre.y() - w / 2), tip);
    painter->drawLine(QPoint(centre.x() + w, centre.y() - w / 2), tip);
    painter->restore();
}
