#pragma once
#include "engine/network/RequestRoles.h"
#include <QWebPage>
#include <functional>
#include <memory>

class QNetworkRequest;
class QWebFrame;
class WebPageVq;

// The system's rules inside one engine page's loads, implemented by the
// hooks and made by a factory registered at start-up (before any page).
// A page without hooks loads as the engine has it. Engine thread only.
class IPageHooks {
public:
    using Factory = std::function<std::unique_ptr<IPageHooks>(WebPageVq& page)>;

    virtual ~IPageHooks() = default;
    // Asked first for every navigation (frame null: a new-window link);
    // false refuses the load. origin is what the request roles recorded.
    virtual bool acceptNavigationRequest(QWebFrame* frame, const QNetworkRequest& request,
        QWebPage::NavigationType type, NavigationOrigin origin)
    {
        (void)frame; (void)request; (void)type; (void)origin;
        return true;
    }
    // Every request of the page, synchronous ones too, before it leaves.
    virtual void prepareRequest(const RequestRoleInfo& role, QNetworkRequest& request) { (void)role; (void)request; }
    // A data piece of one of the page's replies arrived; dataHeld: the
    // reply already holds bytes the engine has not read.
    virtual void receivedData(int length, bool dataHeld) { (void)length; (void)dataHeld; }

    static void setFactory(Factory factory);
    static const Factory& factory();
};
