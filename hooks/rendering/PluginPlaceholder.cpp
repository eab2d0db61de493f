#include "hooks/rendering/PluginPlaceholder.h"

#include "engine/style/BuiltinImageStore.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace PluginPlaceholder {

int pictureSlot(int state)
{
    const int first = BuiltinImageStore::PluginPlaceholder0;
    switch (state) {
    case 1: return first;
    case 2: return first + 1;
    case 3:
    case 5: return first + 2;
    case 6: return first + 3;
    default: return -1;
    }
}

QImage paint(const QSize& content, int state, bool night, const QString& text)
{
    if (content.isEmpty())
        return QImage();
    QImage out(content, QImage::Format_ARGB32_Premultiplied);
    out.fill(QColor::fromRgba(night ? 0xFF373A3Eu : 0xFFF0F9FBu));
    QPainter painter(&out);
    painter.setPen(QColor::fromRgba(night ? 0xFF111111u : 0xFF708C9Bu));
    painter.drawRect(QRect(QPoint(), content).adjusted(0, 0, -1, -1));

    const int slot = pictureSlot(state);
    const QImage picture = slot < 0 ? QImage() : BuiltinImageStore::instance().image(slot);
    QSize size = picture.size();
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
