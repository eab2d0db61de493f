#pragma once
#include <QMap>
#include <memory>
#include <QWebPage>
#include <vector>

class IPageDocumentHook;
class IPageHooks;
class IWebPageClient;
class NetworkAccessManagerVq;
class PageResourceStore;
class PageScriptInjector;
class VqMessageBridge;

// One engine page of the system: its loads go through the system's network
// stack. The engine's clients join here as they are built.
class WebPageVq : public QWebPage {
    Q_OBJECT
public:
    explicit WebPageVq(QObject* parent = nullptr);
    ~WebPageVq() override;

    // The user agent the page sends for an address.
    QString userAgentFor(const QUrl& url) const { return userAgentForUrl(url); }
    NetworkAccessManagerVq* networkManager() const { return m_network; }
    // The system's script parts and bridge objects of every frame.
    PageScriptInjector* scripts() const { return m_scripts; }

    // Failed frame loads ask the client for the browser's error page.
    bool supportsExtension(Extension extension) const override;
    bool extension(Extension extension, const ExtensionOption* option, ExtensionReturn* output) override;

    // The system's rules of this page's loads, one per registered maker.
    const std::vector<std::unique_ptr<IPageHooks>>& hooks() const { return m_hooks; }
    // The page's hooks object of one kind; null when no maker made one.
    template <class T> T* hooksOf() const
    {
        for (const auto& hooks : m_hooks) {
            if (auto* found = dynamic_cast<T*>(hooks.get()))
                return found;
        }
        return nullptr;
    }

    // The bytes of the current document's sub-resources.
    PageResourceStore& resources() const { return *m_resources; }

    // The engine window's side of this page (not owned; null detaches it).
    void setClient(IWebPageClient* client) { m_client = client; }
    IWebPageClient* client() const { return m_client; }

    // The page's user style sheet is composed of named parts (each owner of a
    // rule set keeps its own name), joined in name order into one data URL.
    // Empty text removes a part.
    void setUserStyleSheetPart(const QString& name, const QString& css);
    QString userStyleSheetPart(const QString& name) const { return m_styleParts.value(name); }

    // A script that ran too long is stopped, never asked about: the engine's
    // own answer would open a modal box on the engine thread.
    bool shouldInterruptJavaScript() override { return true; }

signals:
    // The safety level of the current document changed (its first answer
    // always comes).
    void safeLevelChanged(int level);
    // A script called window.postVqMessage(message).
    void vqMessagePosted(const QString& message);

protected:
    void javaScriptAlert(QWebFrame* frame, const QString& message) override;
    bool javaScriptConfirm(QWebFrame* frame, const QString& message) override;
    bool javaScriptPrompt(QWebFrame* frame, const QString& message, const QString& defaultValue, QString* result) override;
    QWebPage* createWindow(WebWindowType type) override;
    QString chooseFile(QWebFrame* frame, const QString& suggestedFile) override;
    bool acceptNavigationRequest(QWebFrame* frame, const QNetworkRequest& request, NavigationType type) override;
    QString userAgentForUrl(const QUrl& url) const override;

private:
    NetworkAccessManagerVq* m_network;
    IWebPageClient* m_client = nullptr;
    QMap<QString, QString> m_styleParts;
    // The address of the target link whose new window comes next.
    QString m_newWindowAddress;
    std::unique_ptr<PageResourceStore> m_resources;
    std::unique_ptr<IPageDocumentHook> m_documentHook;
    std::vector<std::unique_ptr<IPageHooks>> m_hooks;
    bool m_provisional = false;
    void makeMessageBridge();

    PageScriptInjector* m_scripts;
};
