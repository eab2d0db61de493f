/*
 * Works out the main frame's layout width from plain inputs, and tells from a document's elements
 * whether it is an image or a frameset document.
 */
#include "port/view/DesktopLayoutWidth.h"

#include <QWebElement>
#include <QWebFrame>
#include <algorithm>

int desktopLayoutWidth(const DesktopLayoutInputs& in)
{
    if (!in.mainFrame || in.mobilePage || in.imageDocument || in.mainAddress.startsWith(QLatin1String("ext:lp:lp_")))
        return in.width;
    // At zoom 1.5 the 900 minimum becomes 1350, cut to a whole number; a wider given width still
    // wins.
    const int minimum = int(float(in.frameset ? 950 : 900) * float(in.pageZoom));
    return std::max(in.width, minimum);
}

bool isImageDocument(QWebFrame& frame)
{
    const QWebElement body = frame.documentElement().findFirst(QStringLiteral("body"));
    if (body.isNull())
        return false;
    const QWebElement only = body.firstChild();
    if (only.isNull() || only.tagName().compare(QLatin1String("img"), Qt::CaseInsensitive) != 0 || !only.nextSibling().isNull())
        return false;
    // Resolving against the base lets a relative src match; a page around some other picture fails
    // here.
    return frame.baseUrl().resolved(QUrl(only.attribute(QStringLiteral("src")))) == frame.url();
}

bool isFramesetDocument(QWebFrame& frame)
{
    return !frame.documentElement().findFirst(QStringLiteral("frameset")).isNull();
}
