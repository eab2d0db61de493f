/*
 * Holds the data of one app and prepares what its picture shows: the icon scaled into a bitmap of
 * the final size, the caption and the badge. Icon bytes, from a file or handed in, are decoded and
 * end in setIcon(), which uses a built-in picture when given a null image. A request timer that
 * fires is passed on to the owning model. The free functions flatten texts to one line, check file
 * names and convert layout lengths to the screen.
 */
#include "features/appcenter/AppCenterItem.h"

#include "engine/page/LocalizedStrings.h"
#include "engine/style/BuiltinImageStore.h"
#include "features/appcenter/AppCenterModel.h"
#include "foundation/thread/CoreThreadContext.h"
#include <QFile>
#include <cmath>
#include <QPainter>

AppCenterItem::AppCenterItem(AppCenterModel* owner)
    : requestTimer(this, &AppCenterItem::onRequestTimer)
    , m_owner(owner)
{
}

void AppCenterItem::onRequestTimer(Timer<AppCenterItem>*)
{
    if (m_owner)
        m_owner->requestTimedOut(*this);
}

void AppCenterItem::loadIcon(const QString& folder)
{
    QString path;
    if (iconType == 0 && !iconId.isEmpty())
        path = folder + iconId;
    else if (iconType == 1)
        path = iconFilePath(folder);
    // Type 0 without an iconId, or a type other than 0 and 1, has no file, and the item keeps the
    // icon it has.
    if (path.isEmpty())
        return;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        setIconData(file.readAll());
}

void AppCenterItem::setIconData(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    const QImage image = QImage::fromData(bytes);
    // Bytes that do not decode leave the earlier icon in place.
    if (!image.isNull())
        setIcon(image);
}

void AppCenterItem::setIcon(const QImage& image)
{
    // The source image is kept until the bitmap is made. On an early return, for instance while
    // the screen side is still 0, it stays, so hasIcon() is true for a real image; after success
    // it is released.
    m_icon = image;
    QImage picture = image;
    if (picture.isNull())
        picture = BuiltinImageStore::instance().image(BuiltinImageStore::AppItemDefaultIcon);
    const int side = appCenterUnit(98);
    if (picture.isNull() || side <= 0)
        return;
    QImage bitmap(side, side, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull())
        return;
    // A new QImage has undefined pixels, and the margins around the picture are not painted, so
    // they must be cleared first.
    bitmap.fill(Qt::transparent);
    {
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const int sideInset = appCenterUnit(6);
        // With a screen side of 480 the bitmap is 98 by 98 and the picture 86 by 86 at (6, 3),
        // which leaves 9 pixels below it.
        const QRect inner(sideInset, appCenterUnit(3), side - 2 * sideInset, side - appCenterUnit(3) - appCenterUnit(9));
        painter.drawImage(inner, picture);
    }
    m_iconBitmap = bitmap;
    m_icon = QImage();
}

QString AppCenterItem::caption(int displayStatus) const
{
    // These numbers are not those of the Status enum: 2 gives the installing text here, while
    // Installing is 1 there. For 4 the failure text replaces even a known name.
    switch (displayStatus) {
    case 0:
    case 1:
        return name;
    case 2:
        return name.isEmpty() ? LocalizedStrings::appItemInstallingText() : name;
    case 3:
        return name.isEmpty() ? LocalizedStrings::appItemWaitingText() : name;
    case 4:
        return LocalizedStrings::appItemInstallFailedText();
    default:
        return LocalizedStrings::appItemAddAppText();
    }
}

QString AppCenterItem::badge() const
{
    return countBadgeText(messageCount);
}

QString oneLine(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

QString bareFileName(const QString& name)
{
    // ".." is refused anywhere in the name, so "a..b" gives an empty string too.
    if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String("..")) || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')))
        return QString();
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QString();
    }
    return name;
}

namespace {
double unitFactor()
{
    // Worked out once the screen is known.
    static double factor = 0;
    // As long as the screen side is 0 the factor stays 0 and is asked for again at the next call;
    // the first positive value is kept from then on.
    if (factor <= 0)
        factor = CoreThreadContext::instance().shorterScreenSide() / 480.0;
    return factor;
}
} // namespace

int appCenterUnit(int length)
{
    // With a screen side of 720 the factor is 1.5, and a length of 3 becomes int(4.5) = 4.
    return int(length * unitFactor());
}

int appCenterUnit(int length, double zoom)
{
    const double product = length * unitFactor();
    // A zoom of 0 or less counts as no zoom. At factor 1.5 and zoom 2, a length of 10 gives 7.5
    // and rounds to 8.
    return int(std::lround(zoom > 0 ? product / zoom : product));
}

QString countBadgeText(int count)
{
    if (count <= 0)
        return QString();
    if (count >= 100)
        return QStringLiteral("99+");
    return QString::number(count);
}
