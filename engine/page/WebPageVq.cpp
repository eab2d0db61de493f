#include "engine/page/WebPageVq.h"
#include "engine/page/IWebPageClient.h"
#include "engine/network/LocalSchemes.h"
#include "engine/network/NetworkAccessManagerVq.h"
#include "engine/network/PageResourceStore.h"
#include "net/cache/FaviconFetch.h"
#include "net/cache/IconManager.h"
#include <QPointer>
#include <QWebElement>
#include <QWebFrame>
#include <QWebSettings>

WebPageVq::WebPageVq(QObject* parent)
    : QWebPage(parent)
    , m_network(new NetworkAccessManagerVq(this))
    , m_resources(std::make_unique<PageResourceStore>())
{
    registerLocalSchemes();
    setNetworkAccessManager(m_network);
    // Downloads are handed to the window (unsupportedContent).
    setForwardUnsupportedContent(true);
    m_resources->follow(mainFrame());
    // The site icon goes to the favicon store once the page is there (the
    // engine's own icon database stays off); only when the store exists.
    connect(this, &QWebPage::loadFinished, this, [this](bool ok) {
        if (!ok || !IconManager::existingInstance())
            return;
        QStringList links;
        for (const QWebElement& link : mainFrame()->findAllElements(QStringLiteral("link[rel~=icon], link[rel~=Icon]")))
            links << link.attribute(QStringLiteral("href"));
        const QString page = QString::fromLatin1(mainFrame()->url().toEncoded());
        QPointer<WebPageVq> self(this);
        FaviconFetch::start(page, FaviconFetch::iconUrlFor(page, links), [self] {
            if (self && self->m_client)
                self->m_client->iconStored();
        });
    });
}

WebPageVq::~WebPageVq() = default;

bool WebPageVq::supportsExtension(Extension extension) const
{
    if (extension == ErrorPageExtension)
        return true;
    return QWebPage::supportsExtension(extension);
}

bool WebPageVq::extension(Extension extension, const ExtensionOption* option, ExtensionReturn* output)
{
    // Never the engine's own error page: the browser's comes from its
    // window, and without one a failure shows no page.
    if (extension == ErrorPageExtension) {
        if (!option || !output || !m_client)
            return false;
        return m_client->errorPage(*static_cast<const ErrorPageExtensionOption*>(option), *static_cast<ErrorPageExtensionReturn*>(output));
    }
    return QWebPage::extension(extension, option, output);
}

bool WebPageVq::acceptNavigationRequest(QWebFrame* frame, const QNetworkRequest& request, NavigationType type)
{
    if (m_client && !m_client->acceptNavigationRequest(frame, request, type))
        return false;
    return QWebPage::acceptNavigationRequest(frame, request, type);
}

void WebPageVq::javaScriptAlert(QWebFrame* frame, const QString& message)
{
    // The engine's default opens a modal box on the engine thread; without a
    // window the alert is dropped.
    if (m_client)
        m_client->javaScriptAlert(frame, message);
}

QString WebPageVq::userAgentForUrl(const QUrl& url) const
{
    if (m_client) {
        QString agent = m_client->userAgentForUrl(url);
        if (!agent.isEmpty())
            return agent;
    }
    return QWebPage::userAgentForUrl(url);
}

void WebPageVq::setUserStyleSheetPart(const QString& name, const QString& css)
{
    // An unchanged sheet is not set again: each setting restyles the page.
    if (css.isEmpty() ? !m_styleParts.contains(name) : m_styleParts.value(name) == css)
        return;
    if (css.isEmpty())
        m_styleParts.remove(name);
    else
        m_styleParts.insert(name, css);
    if (m_styleParts.isEmpty()) {
        settings()->setUserStyleSheetUrl(QUrl());
        return;
    }
    QStringList parts;
    for (const QString& part : m_styleParts)
        parts << part;
    const QByteArray sheet = parts.join(QLatin1Char('\n')).toUtf8();
    settings()->setUserStyleSheetUrl(QUrl(QStringLiteral("data:text/css;charset=utf-8;base64,") + QString::fromLatin1(sheet.toBase64())));
}
