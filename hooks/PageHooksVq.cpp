#include "hooks/PageHooksVq.h"

#include "engine/page/WebPageVq.h"

#include <QNetworkRequest>

PageHooksVq::PageHooksVq(WebPageVq& page)
    : m_page(page)
{
}

bool PageHooksVq::acceptNavigationRequest(QWebFrame*, const QNetworkRequest&, QWebPage::NavigationType, NavigationOrigin)
{
    return true;
}

void PageHooksVq::prepareRequest(const RequestRoleInfo&, QNetworkRequest&)
{
}
