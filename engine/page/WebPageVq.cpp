#include "engine/page/WebPageVq.h"
#include "engine/network/LocalSchemes.h"
#include "engine/network/NetworkAccessManagerVq.h"
#include "net/cache/FaviconFetch.h"
#include "net/cache/IconManager.h"
#include "net/http/RedirectChains.h"
#include <QWebElement>
#include <QWebFrame>

WebPageVq::WebPageVq(QObject* parent)
    : QWebPage(parent)
    , m_network(new NetworkAccessManagerVq(this))
{
    registerLocalSchemes();
    setNetworkAccessManager(m_network);
    // A frame's redirect chains end with its load, and with the frame.
    auto watchFrame = [](QWebFrame* frame) {
        QObject::connect(frame, &QWebFrame::loadFinished, frame, [frame] { VqNet::RedirectChains::dropFrame(frame); });
        QObject::connect(frame, &QObject::destroyed, [frame] { VqNet::RedirectChains::dropFrame(frame); });
    };
    watchFrame(mainFrame());
    connect(this, &QWebPage::frameCreated, this, watchFrame);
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

bool WebPageVq::supportsExtension(Extension extension) const
{
    if (extension == ErrorPageExtension)
        return false;
    return QWebPage::supportsExtension(extension);
}
