#pragma once
#include "net/http/HttpHooks.h"
#include "platform/core/RefPtr.h"
#include "platform/ui/controls/AlertView.h"

#include <QString>
#include <QUrl>

// One question to the user about a link into the application store: the
// engine never loads such a link; on "是" the system opens it outside the
// browser. An instance lives from handleURL until the answer. The alert and
// the answer run on the main thread.
class AppStoreURLHandler : public ui::AlertViewDelegate {
public:
    // The store's web host and whether an address leads into the store.
    static bool isAppStoreURL(const QUrl& url, const QString& storeHost);

    explicit AppStoreURLHandler(const QString& storeHost);
    ~AppStoreURLHandler() override;

    // Any thread: keeps the address and asks on the main thread.
    void handleURL(const QUrl& url);
    void handleURLInMainThread();
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override;

    const QUrl& url() const { return m_url; }
    ui::AlertView* alert() const { return m_alert.get(); }
    // The handlers waiting for an answer (main thread).
    static int liveCount();

private:
    QString m_host;
    QUrl m_url;
    platform::RefPtr<ui::AlertView> m_alert;
};

// The network stack's view of the store links: one handler per link. The
// host is given, or read from the bundle settings ("Port", "AppStoreHost").
class AppStoreLinks : public VqNet::IAppStoreLinks {
public:
    explicit AppStoreLinks(const QString& storeHost = QString())
        : m_host(storeHost.toLower())
    {
    }
    bool isAppStoreUrl(const QUrl& url) const override { return AppStoreURLHandler::isAppStoreURL(url, host()); }
    void handleUrl(const QUrl& url) override;
    QString host() const;

private:
    QString m_host;
};

// Start-up: the store links of the running browser.
void registerAppStoreLinks();
