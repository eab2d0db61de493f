#include "port/dialogs/WindowDialogs.h"
#include "port/window/ExtRequestHostVq.h"

#include "port/window/CWebView.h"

#include <QWebFrame>

ExtRequestHostVq& ExtRequestHostVq::instance()
{
    static ExtRequestHostVq* host = new ExtRequestHostVq; // the queue keeps it to the exit
    return *host;
}

QString ExtRequestHostVq::frameAddress(QObject* frame)
{
    auto* webFrame = qobject_cast<QWebFrame*>(frame);
    return webFrame ? webFrame->url().toString() : QString();
}

bool ExtRequestHostVq::requestExtContent(QObject* frame, int kind, const QString& frameAddress, const QString& address, int id)
{
    auto* webFrame = qobject_cast<QWebFrame*>(frame);
    CWebView* window = webFrame ? CWebView::windowForPage(webFrame->page()) : nullptr;
    if (!window || window->isClosed())
        return false;
    // The frame's address, the "ext:" command, and the key the answer names.
    window->dialogs().requestShell(webFrame, kind, frameAddress, address, id);
    return true;
}
