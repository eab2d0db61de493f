#pragma once
#include "engine/page/IPageHooks.h"
#include <QString>

class CWebView;
class WebPageVq;

// The system's rules in one engine page's loads.
class PageHooksVq : public IPageHooks {
public:
    explicit PageHooksVq(WebPageVq& page);

    bool acceptNavigationRequest(QWebFrame* frame, const QNetworkRequest& request,
        QWebPage::NavigationType type, NavigationOrigin origin) override;
    bool takesOverFormPost(QWebFrame* frame, const QNetworkRequest& request, const QByteArray& body) override;
    void prepareRequest(const RequestRoleInfo& role, QNetworkRequest& request) override;
    void receivedData(int length, bool dataHeld) override;

    // A link activation the page hooks reported (trusted: the user made it).
    void noteLinkActivation(const QString& address, bool trusted);
    // Frees memory when it is low (before navigations, on large chunks).
    static void releaseMemoryIfLow();

private:
    bool opensInNewPage(const CWebView& window, const QWebFrame* frame) const;
    void holdPageCache();
    void frameCommitted(QWebFrame* frame);

    QString m_trustedLink;
    bool m_pageCacheHeld = false;
    int m_committedIndex = 0;
    WebPageVq& m_page;
};
