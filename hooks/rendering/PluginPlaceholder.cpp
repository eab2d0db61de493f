/*
 * Decides what an embed or object shows in place of its content and paints it as an image. stateOf
 * goes from the page's setting to the plug-in offer to the reported state, and paint turns the
 * result into a box: state 4 goes to paintProgress, the others get a scaled built-in picture with
 * the text beneath. Parts that do not fit the box's height are left out. Nothing is kept between
 * calls, and all sizes are in pixels.
 */
#include "hooks/rendering/PluginPlaceholder.h"

#include "engine/page/PluginFactoryVq.h"
#include "engine/style/BuiltinImageStore.h"
#include "foundation/thread/CoreThreadContext.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QWebElement>
#include <algorithm>

namespace PluginPlaceholder {

int pictureSlot(int state)
{
    const int first = BuiltinImageStore::PluginPlaceholder0;
    // States 3 and 5 share a picture. State 4 has none, since paint draws its progress bar
    // instead; for -1 paint is left with the box and the text.
    switch (state) {
    case 1: return first;
    case 2: return first + 1;
    case 3:
    case 5: return first + 2;
    case 6: return first + 3;
    default: return -1;
    }
}

Content stateOf(const QWebElement& element, const QUrl& base, bool pluginsOff, const PluginFactoryVq* plugins)
{
    if (pluginsOff)
        return { 1, 0 };
    const QString type = element.attribute(QStringLiteral("type"));
    if (!plugins || !plugins->offers(type))
        return { 2, 0 };
    // Presence decides, not content: an empty src still wins over data.
    const QString source = element.hasAttribute(QStringLiteral("src")) ? element.attribute(QStringLiteral("src"))
                                                                        : element.attribute(QStringLiteral("data"));
    const std::optional<PluginFactoryVq::State> reported = plugins->stateOf(base.resolved(QUrl(source)), type);
    // States 1 and 2 are settled above, so a report outside 3 to 6 counts as none.
    if (!reported || reported->state < 3 || reported->state > 6)
        return {};
    // Progress scales the bar's width in paintProgress; the clamp keeps the fill within the bar.
    return { reported->state, std::clamp(reported->progress, 0.0f, 1.0f) };
}

namespace {

// A box with a 1 px border (none when border is 0) and a vertical gradient.
void gradientBox(QPainter& painter, const QRect& rect, qreal radius, QRgb border, QRgb top, QRgb bottom)
{
    if (rect.isEmpty())
        return;
    QPainterPath path;
    // The half pixel inset centres the 1 px pen on the outermost pixels, so the border stays
    // inside rect.
    path.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, QColor::fromRgba(top));
    gradient.setColorAt(1, QColor::fromRgba(bottom));
    painter.fillPath(path, QBrush(gradient));
    if (border)
        painter.strokePath(path, QPen(QColor::fromRgba(border), 1));
}

// State 4: the bar, the text and the cancel button, centred as a block.
void paintProgress(QPainter& painter, const QSize& content, float progress, bool night, const QString& text)
{
    QFont font(QStringLiteral("Sans"));
    font.setPixelSize(14);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int textHeight = std::max(18, font.pixelSize());
    const QString cancel = CoreThreadContext::instance().parameter(QStringLiteral("plugin_cancel"));
    const QSize button(metrics.horizontalAdvance(cancel) + 20, font.pixelSize() + 10);
    const int barHeight = 10;
    const int barWidth = content.width() - 20;
    bool showText = !text.isEmpty() && content.height() >= barHeight + 5 + textHeight + 5 + button.height();
    const bool showButton = content.height() >= barHeight + 5 + button.height();
    showText = showText && showButton;
    const int block = barHeight + (showText ? 5 + textHeight : 0) + (showButton ? 5 + button.height() : 0);
    int y = std::max(0, (content.height() - block) / 2);
    // At night a colour keeps its red, green and blue but gets alpha 0x80, so it blends with the
    // dark box beneath.
    const auto c = [night](QRgb day) { return night ? (day & 0x00FFFFFFu) | 0x80000000u : day; };
    const QRect bar((content.width() - barWidth) / 2, y, barWidth, barHeight);
    painter.setRenderHint(QPainter::Antialiasing, true);
    gradientBox(painter, bar, barHeight / 2.0, c(0xFF4A8206u), c(0xFFA7B8C4u), c(0xFFC5D1DAu));
    const QRect fill(bar.x(), bar.y(), int(bar.width() * progress), bar.height());
    gradientBox(painter, fill, barHeight / 2.0, 0, c(0xFF98ED24u), c(0xFF4EAC04u));
    y += barHeight + 5;
    painter.setPen(Qt::black);
    if (showText) {
        painter.drawText(QRect(0, y, content.width(), textHeight), Qt::AlignHCenter | Qt::AlignVCenter, text);
        y += textHeight + 5;
    }
    if (showButton) {
        const QRect at((content.width() - button.width()) / 2, y, button.width(), button.height());
        gradientBox(painter, at, button.height() / 4.0, night ? 0xFF111111u : 0xFF708C9Bu, night ? 0xFF373A3Eu : 0xFFF0F9FBu,
            night ? 0xFF2C2C2Cu : 0xFFC8E5EBu);
        painter.setPen(Qt::black);
        // The point is the text's baseline, 5 px above the button's lower edge. The 10 is half of
        // the 20 added to the text's width.
        painter.drawText(QPoint(at.x() + 10, at.bottom() + 1 - 5), cancel);
    }
}

} // namespace

QImage paint(const QSize& content, const Content& placeholder, bool night, const QString& text)
{
    if (content.isEmpty())
        return QImage();
    const int state = placeholder.state;
    QImage out(content, QImage::Format_ARGB32_Premultiplied);
    out.fill(QColor::fromRgba(night ? 0xFF373A3Eu : 0xFFF0F9FBu));
    QPainter painter(&out);
    painter.setPen(QColor::fromRgba(night ? 0xFF111111u : 0xFF708C9Bu));
    painter.drawRect(QRect(QPoint(), content).adjusted(0, 0, -1, -1));
    if (state == 4) {
        paintProgress(painter, content, placeholder.progress, night, text);
        return out;
    }

    const int slot = pictureSlot(state);
    const QImage picture = slot < 0 ? QImage() : BuiltinImageStore::instance().image(slot);
    QSize size = picture.size();
    // Shrinks only, width first, keeping the proportions: 100x80 in a 50x30 box becomes 50x40,
    // then 37x30. A missing picture has size 0x0 and stays so.
    if (size.width() > content.width())
        size = QSize(content.width(), size.height() * content.width() / std::max(1, size.width()));
    if (size.height() > content.height())
        size = QSize(size.width() * content.height() / std::max(1, size.height()), content.height());

    QFont font(QStringLiteral("Sans"));
    font.setPixelSize(14);
    font.setBold(true);
    const int textHeight = std::max(18, font.pixelSize());
    const bool showText = !text.isEmpty() && content.height() > size.height() + 5 + textHeight + 5;
    const int block = size.height() + (showText ? 5 + textHeight + 5 : 0);
    const int f = (content.height() - block) / 2;
    const int pictureTop = f;
    // With little room left the text moves up while the picture stays put: a 69 px box with a 40
    // px picture has f = 0 and a shift of -2, so the gap between them is 3 px instead of 5.
    const int textShift = f >= 5 ? f : f - (5 - f) / 2;

    if (!picture.isNull() && !size.isEmpty()) {
        const QRect at((content.width() - size.width()) / 2, pictureTop, size.width(), size.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(at, picture);
        if (night)
            painter.fillRect(at, QColor::fromRgba(0x990B0C10u));
    }
    if (showText) {
        painter.setFont(font);
        painter.setPen(QColor::fromRgba(0xFF717B84u));
        const QRect line(0, textShift + size.height() + 5, content.width(), textHeight);
        painter.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter, text);
    }
    return out;
}

} // namespace PluginPlaceholder
