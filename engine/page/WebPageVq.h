#pragma once
#include <QWebPage>

class NetworkAccessManagerVq;
class PageScriptInjector;
class VqMessageBridge;

// One engine page of the system: its loads go through the system's network
// stack. The engine's clients join here as they are built.
class WebPageVq : public QWebPage {
    Q_OBJECT
public:
    explicit WebPageVq(QObject* parent = nullptr);

    // The user agent the page sends for an address.
    QString userAgentFor(const QUrl& url) const { return userAgentForUrl(url); }
    NetworkAccessManagerVq* networkManager() const { return m_network; }
    // The system's script parts and bridge objects of every frame.
    PageScriptInjector* scripts() const { return m_scripts; }

    // The engine's own error page is not ours: the system's error pages come
    // from the network stack, and a failure without one shows no page.
    bool supportsExtension(Extension extension) const override;

signals:
    // A script called window.postVqMessage(message).
    void vqMessagePosted(const QString& message);

private:
    NetworkAccessManagerVq* m_network;
    void makeMessageBridge();

    PageScriptInjector* m_scripts;
};
