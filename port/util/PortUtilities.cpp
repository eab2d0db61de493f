/*
 * Converts between the shell's plain values and the engine's types: picture rectangles to contents
 * coordinates, and points and key codes to Qt events that the caller owns.
 */
#include "port/util/PortUtilities.h"

#include "port/window/WebViewImage.h"

#include <QWebPage>
#include <cmath>

void collapseWhitespace(QString& text)
{
    for (QChar& c : text) {
        if (c != QLatin1Char(' ') && c.isSpace())
            c = QLatin1Char(' ');
    }
}

QRect scaleRectToContents(float scale, const QRect& rect, bool enclosing)
{
    // A scale of zero or less cannot be divided by, so the rectangle comes back unchanged.
    if (scale == 1.0f || scale <= 0)
        return rect;
    const double left = rect.x() / double(scale);
    const double top = rect.y() / double(scale);
    const double right = (rect.x() + rect.width()) / double(scale);
    const double bottom = (rect.y() + rect.height()) / double(scale);
    // Enclosing covers every pixel touched: at scale 2, x 3 and width 4 span 1.5 to 3.5 and give x
    // 1, width 3. Plain rounding gives x 2, width 2.
    if (enclosing) {
        const int x = int(std::floor(left));
        const int y = int(std::floor(top));
        return QRect(x, y, int(std::ceil(right)) - x, int(std::ceil(bottom)) - y);
    }
    return QRect(int(std::lround(left)), int(std::lround(top)), int(std::lround(rect.width() / double(scale))),
        int(std::lround(rect.height() / double(scale))));
}

QRect scaleRectToContents(const WebViewImage& image, const QRect& rect, bool enclosing)
{
    return scaleRectToContents(image.scale(), rect, enclosing);
}

std::unique_ptr<QMouseEvent> makeMouseEvent(const QPoint& position, const QPoint& globalPosition, QEvent::Type type)
{
    // On release the left button is still the cause of the event but is no longer among the
    // buttons held down.
    auto event = std::make_unique<QMouseEvent>(type, QPointF(position), QPointF(position), QPointF(globalPosition),
        Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    event->setTimestamp(0);
    return event;
}

std::unique_ptr<QKeyEvent> makeKeyEvent(int type, int key)
{
    const QEvent::Type kind = type == 512 ? QEvent::KeyRelease : QEvent::KeyPress;
    return std::make_unique<QKeyEvent>(kind, key, Qt::NoModifier, quint32(key), quint32(key), 0u, QString(), false, 1);
}

QString selectedText(const QWebPage* page)
{
    if (!page)
        return QString();
    return page->selectedText();
}
