#include "engine/page/WebPageVq.h"
#include "engine/network/LocalSchemes.h"
#include "engine/network/NetworkAccessManagerVq.h"
#include "engine/page/PageScriptInjector.h"
#include "engine/page/VqMessageBridge.h"
#include "net/cache/FaviconFetch.h"
#include "net/cache/IconManager.h"
#include <QWebElement>
#include <QWebFrame>

WebPageVq::WebPageVq(QObject* parent)
    : QWebPage(parent)
    , m_network(new NetworkAccessManagerVq(this))
    , m_scripts(new PageScriptInjector(*this))
{
    makeMessageBridge();
    m_scripts->setScriptPart(QStringLiteral("engine.postVqMessage"), VqMessageBridge::scriptPart());
    registerLocalSchemes();
    setNetworkAccessManager(m_network);
    // The site icon goes to the favicon store once the page is there (the
    // engine's own icon database stays off); only when the store exists.
    connect(this, &QWebPage::loadFinished, this, [this](bool ok) {
        if (!ok || !IconManager::existingInstance())
            return;
        QStringList links;
        for (const QWebElement& link : mainFrame()->findAllElements(QStringLiteral("link[rel~=icon], link[rel~=Icon]")))
            links << link.attribute(QStringLiteral("href"));
        const QString page = QString::fromLatin1(mainFrame()->url().toEncoded());
        FaviconFetch::start(page, FaviconFetch::iconUrlFor(page, links));
    });
}

void WebPageVq::makeMessageBridge()
{
    // Scripts can reach a bridge's deleteLater: a page that deletes it gets a
    // new one for its next document, and nothing keeps a dangling pointer.
    auto* bridge = new VqMessageBridge(this);
    bridge->setReceiver([this](const QString& message) { emit vqMessagePosted(message); });
    m_scripts->addBridgeObject(VqMessageBridge::bridgeName(), bridge);
    connect(bridge, &QObject::destroyed, this, [this] { makeMessageBridge(); });
}

bool WebPageVq::supportsExtension(Extension extension) const
{
    if (extension == ErrorPageExtension)
        return false;
    return QWebPage::supportsExtension(extension);
}
