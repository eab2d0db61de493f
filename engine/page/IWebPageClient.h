#pragma once
#include <QString>
#include <QUrl>

class QWebFrame;

// What an engine page hands to the engine window that owns it. The port
// implements it; a page without a client keeps the engine's quiet defaults
// (no dialog, the engine's own user agent). Engine thread only.
//
// Adding a callback: declare it here with a default that does what a page
// without a window should do, forward it from WebPageVq, implement it in the
// port's page client.
class IWebPageClient {
public:
    virtual ~IWebPageClient() = default;
    // A script's alert(); returns once the user has seen it.
    virtual void javaScriptAlert(QWebFrame* frame, const QString& message) = 0;
    // The user agent for a request of this page; empty for the engine's own.
    virtual QString userAgentForUrl(const QUrl& url) const = 0;
};
