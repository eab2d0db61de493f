#pragma once
#include "engine/page/IPageHooks.h"

class WebPageVq;

// The system's rules in one engine page's loads.
class PageHooksVq : public IPageHooks {
public:
    explicit PageHooksVq(WebPageVq& page);

    bool acceptNavigationRequest(QWebFrame* frame, const QNetworkRequest& request,
        QWebPage::NavigationType type, NavigationOrigin origin) override;
    void prepareRequest(const RequestRoleInfo& role, QNetworkRequest& request) override;

private:
    WebPageVq& m_page;
};
