#pragma once
#include "engine/network/RequestRoles.h"
#include <QWebPage>
#include <functional>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

class QByteArray;
class QNetworkRequest;
class QWebFrame;
class WebPageVq;

// The system's rules inside one engine page's loads. Every subsystem that
// takes part registers its own named maker at start-up (before any page);
// each page gets one hooks object per maker, asked in registration order.
// A page without hooks loads as the engine has it. Engine thread only.
class IPageHooks {
public:
    using Factory = std::function<std::unique_ptr<IPageHooks>(WebPageVq& page)>;

    virtual ~IPageHooks() = default;
    // Asked first for every navigation (frame null: a new-window link), by
    // every hooks object in turn, before the engine window; the first false
    // refuses (or takes over) the load. origin is what the request roles
    // recorded.
    virtual bool acceptNavigationRequest(QWebFrame* frame, const QNetworkRequest& request,
        QWebPage::NavigationType type, NavigationOrigin origin)
    {
        (void)frame; (void)request; (void)type; (void)origin;
        return true;
    }
    // A form's document POST with its body, before it leaves: true when the
    // hooks take it over (the frame's request is then cancelled).
    virtual bool takesOverFormPost(QWebFrame* frame, const QNetworkRequest& request, const QByteArray& body)
    {
        (void)frame; (void)request; (void)body;
        return false;
    }
    // Every request of the page, synchronous ones too, before it leaves.
    virtual void prepareRequest(const RequestRoleInfo& role, QNetworkRequest& request) { (void)role; (void)request; }
    // A data piece of one of the page's replies arrived; dataHeld: the
    // reply already holds bytes the engine has not read.
    virtual void receivedData(int length, bool dataHeld) { (void)length; (void)dataHeld; }
    // The window stops all of the page's loads (the user's stop, or a new
    // load of the window), before the engine stops them: the engine's own
    // ends of stopped loads look like failures.
    virtual void loadsStopped() { }

    // A maker under a name: the same name replaces its maker (installs may
    // run twice), a null maker removes it.
    static void addFactory(const QString& name, Factory factory);
    static QList<QPair<QString, Factory>> factories();
};
