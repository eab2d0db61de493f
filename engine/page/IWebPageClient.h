#pragma once
#include <QString>
#include <QUrl>
#include <QWebPage>

class QNetworkRequest;
class QWebFrame;
class QWebPage;
class ResourceError;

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
    // confirm() and prompt(); without a window both answer true (the prompt
    // leaves its result alone).
    virtual bool javaScriptConfirm(QWebFrame*, const QString&) { return true; }
    virtual bool javaScriptPrompt(QWebFrame*, const QString&, const QString&, QString*) { return true; }
    // A new window for a script's window.open (no address) or a target
    // link (its address); the engine loads the address into it. Null: none.
    virtual QWebPage* createWindow(const QString& linkAddress) { (void)linkAddress; return nullptr; }
    // A file input's picker: the chosen path, or a null string for none.
    virtual QString chooseFile(QWebFrame*) { return QString(); }
    // A download the page asked for without a response.
    virtual void downloadRequested(const QNetworkRequest&) { }

    // Loading (engine page and its network manager).
    // Whether the engine loads a document request of the frame.
    virtual bool acceptNavigationRequest(QWebFrame*, const QNetworkRequest&, QWebPage::NavigationType) { return true; }
    // The page shown for a failed frame load; false shows none.
    virtual bool errorPage(const QWebPage::ErrorPageExtensionOption&, QWebPage::ErrorPageExtensionReturn&) { return false; }
    // Bytes of one of the page's replies arrived: a direct load's data, or
    // the body bytes of a proxy connection.
    virtual void replyBytesReceived(int) { }
    // The main frame's document reply has its headers.
    virtual void mainDocumentResponseReceived() { }
    // The main frame's document has fully arrived.
    virtual void mainDocumentLoaded() { }
    // The main frame's document failed; the system's error is kept for the error page.
    virtual void mainDocumentFailed(QWebFrame*, const QUrl&, const ResourceError&) { }
    // The encoding the user chose for the page; empty for none.
    virtual QString encodingOverride() const { return QString(); }
    // The site icon is in the favicon store.
    virtual void iconStored() { }
};
