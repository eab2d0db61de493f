#include "engine/page/WebPageVq.h"

#include "engine/page/PluginFactoryVq.h"
#include "foundation/base/NamedEntries.h"
#include "engine/page/FrameRecord.h"
#include "engine/page/IPageDocumentHook.h"
#include "engine/page/IPageHooks.h"
#include "engine/page/IWebPageClient.h"
#include "engine/network/LocalSchemes.h"
#include "engine/network/NetworkAccessManagerVq.h"
#include "engine/network/PageResourceStore.h"
#include "engine/page/PageHooksBundle.h"
#include "engine/page/PageScriptInjector.h"
#include "engine/page/VqMessageBridge.h"
#include "net/transaction/RequestingDocuments.h"
#include "net/cache/FaviconFetch.h"
#include "net/cache/IconManager.h"
#include "net/http/RedirectChains.h"
#include <QPointer>
#include <QWebElement>
#include <QWebFrame>
#include <QWebSettings>
#include <utility>
#include <QtPlugin>

// The platform plug-in (select lists) is linked in statically.
Q_IMPORT_PLUGIN(PlatformPluginVq)

WebPageVq::WebPageVq(QObject* parent)
    : QWebPage(parent)
    , m_network(new NetworkAccessManagerVq(this))
    , m_resources(std::make_unique<PageResourceStore>())
    , m_scripts(new PageScriptInjector(*this))
{
    makeMessageBridge();
    connect(this, &QWebPage::downloadRequested, this, [this](const QNetworkRequest& request) {
        if (m_client)
            m_client->downloadRequested(request);
    });
    m_scripts->setScriptPart(QStringLiteral("engine.postVqMessage"), VqMessageBridge::scriptPart());
    new PageHooksBundle(*this, *m_scripts);
    registerLocalSchemes();
    setNetworkAccessManager(m_network);
    setPluginFactory(new PluginFactoryVq(this));
    // Downloads are handed to the window (unsupportedContent).
    setForwardUnsupportedContent(true);
    m_resources->follow(mainFrame());
    // A frame's redirect chains end with its load, and with the frame.
    auto watchFrame = [](QWebFrame* frame) {
        QObject::connect(frame, &QWebFrame::loadFinished, frame, [frame] { VqNet::RedirectChains::dropFrame(frame); });
        QObject::connect(frame, &QObject::destroyed, [frame] { VqNet::RedirectChains::dropFrame(frame); });
    };
    watchFrame(mainFrame());
    connect(this, &QWebPage::frameCreated, this, watchFrame);
    FrameRecords::instance().follow(mainFrame());
    connect(this, &QWebPage::frameCreated, this, [](QWebFrame* frame) { FrameRecords::instance().follow(frame); });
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
    for (const auto& entry : IPageHooks::factories()) {
        if (auto hooks = entry.second(*this))
            m_hooks.push_back(std::move(hooks));
    }
    if (const IPageDocumentHook::Factory& factory = IPageDocumentHook::factory()) {
        m_documentHook = factory([this](int level) { emit safeLevelChanged(level); });
        if (m_documentHook) {
            connect(mainFrame(), &QWebFrame::provisionalLoad, this, [this] { m_provisional = true; });
            connect(mainFrame(), &QWebFrame::urlChanged, this, [this](const QUrl& url) {
                if (!m_provisional)
                    return;
                m_provisional = false;
                m_documentHook->documentStarted(url);
            });
        }
    }
}

// The hook goes first: its pending work ends with the page.
WebPageVq::~WebPageVq()
{
    m_documentHook.reset();
    // Later makers' hooks may lean on earlier ones: last made, first gone.
    while (!m_hooks.empty())
        m_hooks.pop_back();
}

namespace {
QList<QPair<QString, IPageHooks::Factory>>& pageHooksFactories()
{
    static auto* factories = new QList<QPair<QString, IPageHooks::Factory>>;
    return *factories;
}
}

void IPageHooks::addFactory(const QString& name, Factory factory)
{
    setNamedEntry(pageHooksFactories(), name, std::move(factory));
}

QList<QPair<QString, IPageHooks::Factory>> IPageHooks::factories()
{
    return pageHooksFactories();
}

namespace {
IPageDocumentHook::Factory& hookFactory()
{
    static IPageDocumentHook::Factory* factory = new IPageDocumentHook::Factory;
    return *factory;
}
}

void IPageDocumentHook::setFactory(Factory factory)
{
    hookFactory() = std::move(factory);
}

const IPageDocumentHook::Factory& IPageDocumentHook::factory()
{
    return hookFactory();
}

void WebPageVq::makeMessageBridge()
{
    // One bridge per document, for the page's own origin: a frame of another
    // site has no say in the tab's status, and a page that deletes its bridge
    // loses only its own method until its next document.
    QPointer<WebPageVq> page(this);
    m_scripts->setFrameBridgeFactory(VqMessageBridge::bridgeName(), [page](QWebFrame*) -> QObject* {
        auto* bridge = new VqMessageBridge;
        bridge->setReceiver([page](const QString& message) {
            if (page)
                emit page->vqMessagePosted(message);
        });
        return bridge;
    }, PageScriptInjector::Scope::SameOriginAsMain);
}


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
    // Every document request is asked about first: the request roles know
    // it by this record.
    const NavigationOrigin origin = RequestRoles::instance().noteNavigation(frame, request.url(), int(type));
    // A hook may end the page: the list is walked by index on a guard.
    QPointer<WebPageVq> alive(this);
    for (size_t i = 0; i < m_hooks.size(); ++i) {
        if (!m_hooks[i]->acceptNavigationRequest(frame, request, type, origin))
            return false;
        if (!alive)
            return false;
    }
    if (m_client && !m_client->acceptNavigationRequest(frame, request, type))
        return false;
    // Without a frame the navigation opens a new window (a target link):
    // its address goes with the new-window request that follows.
    if (!frame)
        m_newWindowAddress = QString::fromUtf8(request.url().toEncoded());
    return QWebPage::acceptNavigationRequest(frame, request, type);
}

void WebPageVq::javaScriptAlert(QWebFrame* frame, const QString& message)
{
    // The engine's default opens a modal box on the engine thread; without a
    // window the alert is dropped.
    if (m_client)
        m_client->javaScriptAlert(frame, message);
}

bool WebPageVq::javaScriptConfirm(QWebFrame* frame, const QString& message)
{
    return m_client ? m_client->javaScriptConfirm(frame, message) : true;
}

bool WebPageVq::javaScriptPrompt(QWebFrame* frame, const QString& message, const QString& defaultValue, QString* result)
{
    return m_client ? m_client->javaScriptPrompt(frame, message, defaultValue, result) : true;
}

QWebPage* WebPageVq::createWindow(WebWindowType)
{
    const QString address = std::exchange(m_newWindowAddress, QString());
    QWebPage* made = m_client ? m_client->createWindow(address) : nullptr;
    if (made) {
        // A blank window is this page's until it shows a document of its own.
        QList<QObject*> frames;
        QList<QWebFrame*> pending { mainFrame() };
        while (!pending.isEmpty()) {
            QWebFrame* frame = pending.takeFirst();
            frames << frame;
            pending << frame->childFrames();
        }
        setOpenerFrames(made->mainFrame(), frames);
    }
    return made;
}

QString WebPageVq::chooseFile(QWebFrame* frame, const QString&)
{
    return m_client ? m_client->chooseFile(frame) : QString();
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
