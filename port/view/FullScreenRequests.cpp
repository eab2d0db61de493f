/*
 * Turns on full-screen support for a page and accepts its requests.
 */
#include "port/view/FullScreenRequests.h"

#include <QWebFullScreenRequest>
#include <QWebPage>
#include <QWebSettings>

void FullScreenRequests::attach(QWebPage& page)
{
    // The page's child marks it as attached; a second one would answer each request again.
    if (!page.findChild<FullScreenRequests*>(QString(), Qt::FindDirectChildrenOnly))
        new FullScreenRequests(page);
}

FullScreenRequests::FullScreenRequests(QWebPage& page)
    : QObject(&page)
{
    page.settings()->setAttribute(QWebSettings::FullScreenSupportEnabled, true);
    connect(&page, &QWebPage::fullScreenRequested, this, [](QWebFullScreenRequest request) { request.accept(); });
}
