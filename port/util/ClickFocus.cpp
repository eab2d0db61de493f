/*
 * Judges focusability from an element's attributes alone, so a listener added by script counts
 * only while its element carries the mark.
 */
#include "port/util/ClickFocus.h"

#include <QWebElement>

bool hasClickListener(const QWebElement& element)
{
    // Presence is enough; an empty handler attribute counts too.
    return element.hasAttribute(QStringLiteral("onclick")) || element.hasAttribute(QStringLiteral("onmousedown"))
        || element.hasAttribute(QLatin1String(kClickListenerMark));
}

bool isClickFocusable(const QWebElement& element)
{
    const QString optOut = element.attribute(QStringLiteral("vq-nofocusable"));
    if (!optOut.isEmpty() && optOut == QLatin1String("true"))
        return false;
    return hasClickListener(element);
}
