/*
 * Ties elements of registered tags in local frames to C++ controllers and routes events, attribute
 * changes, layout and painting between the page and them. install() wires up the page factory, the
 * image source and the listeners; each host then watches its frames and binds elements once a
 * frame has laid out or loaded. An integer key, written to the element as vq-key, links
 * m_controllers, m_frames and m_images, which must lose an entry together. repaint() stores an
 * image under the key and points the element's background at a vqimg address, which answerImage
 * leads back to the host by page id.
 */
#include "features/elements/ElementHost.h"

#include "engine/network/NetworkAccessManagerVq.h"
#include "engine/network/RequestRoles.h"
#include "engine/page/FrameRecord.h"
#include "engine/page/PageHooksBundle.h"
#include "engine/page/PageScriptInjector.h"
#include "engine/page/WebPageVq.h"
#include "features/elements/ElementHostBridge.h"
#include "features/elements/ElementRelayScript.h"
#include "foundation/base/NamedEntries.h"
#include "foundation/thread/CoreThreadContext.h"
#include "hooks/LinkDispatcher.h"
#include "platform/core/ThreadChecks.h"
#include "port/window/PageHookSettings.h"

#include <QBuffer>
#include <QNetworkRequest>
#include <QPainter>
#include <QWebFrame>
#include <algorithm>

namespace {

const QString kKey = QStringLiteral("vq-key");

QList<QPair<QString, ElementControllerMaker>>& makers()
{
    static auto* list = new QList<QPair<QString, ElementControllerMaker>>;
    return *list;
}

// Hosts by page id. The pointers are not owned: a host enters itself in its constructor and leaves
// in its destructor.
QHash<int, ElementHost*>& hosts()
{
    static auto* table = new QHash<int, ElementHost*>;
    return *table;
}

// An unregistered tag yields an empty maker, which bindWithin tests before calling.
ElementControllerMaker makerFor(const QString& tag)
{
    const QString lower = tag.toLower();
    for (const auto& entry : makers()) {
        if (entry.first == lower)
            return entry.second;
    }
    return ElementControllerMaker();
}

// Drops the controllers of a frame's documents when it shows a new one.
class FrameCommits : public IFrameRecordListener {
public:
    void frameCommitted(QWebFrame* frame, const FrameRecord&) override
    {
        if (ElementHost* host = ElementHost::of(frame->page()))
            host->frameCommitted(frame);
    }
};

LocalAnswer answerImage(const QUrl& url, QWebFrame* frame)
{
    // The path of "vqimg:3/7/2" splits into 3, 7 and 2, and the first part picks host 3. An id
    // that is no number becomes 0, which no host has, since ids start at 1.
    const QStringList parts = url.path().split(QLatin1Char('/'));
    ElementHost* host = parts.size() == 3 ? hosts().value(parts[0].toInt()) : nullptr;
    // A page's images are its own frames' only.
    if (!host || !frame || frame->page() != &host->page())
        return LocalAnswer();
    return LocalAnswer { host->imageBytes(url), QByteArrayLiteral("image/png") };
}

} // namespace

void ElementHost::install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    IPageHooks::addFactory(QStringLiteral("elements"), [](WebPageVq& page) { return std::make_unique<ElementHost>(page); });
    PageHooksBundle::setModule(QStringLiteral("elements"), QString::fromUtf8(elementRelayScript()));
    LocalSource images;
    images.scheme = QStringLiteral("vqimg");
    images.localFramesOnly = true;
    images.answer = answerImage;
    NetworkAccessManagerVq::setLocalSource(QStringLiteral("elements"), images);
    addPageHookSettingsListener(QStringLiteral("elements"), [](WebPageVq& page, const PageHookSettings& settings) {
        if (ElementHost* host = ElementHost::of(&page)) {
            // The skin is set first, so a controller's settingsChanged() already reads the new
            // nightSkin().
            host->setNightSkin(settings.nightTheme);
            host->settingsApplied();
        }
    });
    static FrameCommits* commits = new FrameCommits;
    FrameRecords::instance().addListener(commits);
}

void ElementHost::registerTag(const QString& tag, ElementControllerMaker maker)
{
    setNamedEntry(makers(), tag.toLower(), std::move(maker));
}

QStringList ElementHost::registeredTags()
{
    QStringList tags;
    for (const auto& entry : makers())
        tags << entry.first;
    return tags;
}

ElementHost* ElementHost::of(const QWebPage* page)
{
    // The cast gives null for a null page or one that is no WebPageVq, so callers may pass any
    // page.
    auto* own = qobject_cast<const WebPageVq*>(page);
    return own ? own->hooksOf<ElementHost>() : nullptr;
}

QList<ElementHost*> ElementHost::all()
{
    // Hash keys come in no fixed order; ids only grow, so sorting them gives the order of
    // creation.
    QList<int> ids = hosts().keys();
    std::sort(ids.begin(), ids.end());
    QList<ElementHost*> out;
    for (int id : ids)
        out << hosts().value(id);
    return out;
}

bool ElementHost::isLocalFrame(const QWebFrame* frame)
{
    return frame && FrameRecords::instance().isLocalChain(frame);
}

ElementHost::ElementHost(WebPageVq& page)
    : m_page(page)
{
    static int nextPageId = 1;
    m_pageId = nextPageId++;
    hosts().insert(m_pageId, this);
    if (PageScriptInjector* scripts = page.scripts()) {
        scripts->setFrameBridgeFactory(QStringLiteral("vqHost"), [](QWebFrame* frame) -> QObject* {
            // The window object can come before the commit is seen.
            FrameRecords::instance().commitIfProvisional(frame);
            return isLocalFrame(frame) ? new ElementHostBridge(frame) : nullptr;
        }, PageScriptInjector::Scope::InternalFrames);
    }
    QObject::connect(&page, &QWebPage::frameCreated, &m_context, [this](QWebFrame* frame) { watchFrame(frame); });
    watchFrame(page.mainFrame());
}

ElementHost::~ElementHost()
{
    // Leaving the table first keeps image requests and all() from finding a host that is being
    // torn down.
    hosts().remove(m_pageId);
    // m_frames and m_images are declared after m_controllers and would be destroyed before it.
    // Clearing here lets controller destructors run while those maps still exist.
    m_controllers.clear();
}

void ElementHost::watchFrame(QWebFrame* frame)
{
    if (!frame)
        return;
    QPointer<QWebFrame> guarded(frame);
    // Whether the frame is local is asked when the signal fires, not when the watch begins,
    // because a frame can show a different document by then.
    auto bind = [this, guarded] {
        if (guarded && isLocalFrame(guarded))
            bindWithin(guarded->documentElement());
    };
    // Both signals may bind the same document: bindWithin skips bound elements, so the later one
    // only picks up what was added in between.
    QObject::connect(frame, &QWebFrame::initialLayoutCompleted, &m_context, bind);
    QObject::connect(frame, &QWebFrame::loadFinished, &m_context, bind);
    QObject::connect(frame, &QWebFrame::contentsSizeChanged, &m_context, [this] { relayout(); });
    // Qt clears guarded pointers before it sends destroyed, so the frame's entries already hold
    // null, and a call with null removes them.
    QObject::connect(frame, &QObject::destroyed, &m_context, [this] { frameCommitted(nullptr); });
}

void ElementHost::frameCommitted(QWebFrame* frame)
{
    for (auto it = m_controllers.begin(); it != m_controllers.end();) {
        // value() returns a copy that the reference keeps alive, so removing the entry from
        // m_frames below does not touch it.
        const QPointer<QWebFrame>& owner = m_frames.value(it->first);
        if (!owner || owner == frame) {
            m_images.remove(it->first);
            m_frames.remove(it->first);
            // The loop goes on from the iterator erase() returns; calling drop() here would leave
            // it pointing at an erased entry.
            it = m_controllers.erase(it);
        } else {
            ++it;
        }
    }
}

bool ElementHost::isAttached(const QWebElement& element)
{
    QWebFrame* frame = element.webFrame();
    if (!frame)
        return false;
    // Having a frame does not prove that the element is in the document. The climb ends at the
    // document element only for an attached one; a removed subtree ends at its own top.
    QWebElement top = element;
    while (!top.parent().isNull())
        top = top.parent();
    return top == frame->documentElement();
}

bool ElementHost::isBound(const QWebElement& element) const
{
    // The key alone is not enough: a cloned element carries its original's vq-key but is another
    // element, so it counts as unbound and gets a key of its own. A missing attribute reads as 0,
    // which is never given out.
    ElementController* controller = controllerForKey(element.attribute(kKey).toInt());
    return controller && controller->element() == element;
}

void ElementHost::bindWithin(const QWebElement& root)
{
    platform::assertEngineThread();
    QWebFrame* frame = root.webFrame();
    const QStringList tags = registeredTags();
    if (root.isNull() || !isLocalFrame(frame) || tags.isEmpty())
        return;
    // Candidates are gathered before any controller is made, since a controller may change the
    // document. Each is then tested again for being bound and attached.
    QList<QWebElement> found;
    // findAll() returns descendants only, so root is tested separately.
    if (tags.contains(root.tagName().toLower()))
        found << root;
    for (const QWebElement& element : root.findAll(tags.join(QLatin1Char(','))))
        found << element;
    for (const QWebElement& element : found) {
        if (isBound(element) || !isAttached(element))
            continue;
        ElementControllerMaker maker = makerFor(element.tagName());
        std::unique_ptr<ElementController> made = maker ? maker(*this, element) : nullptr;
        if (!made)
            continue;
        // Key, attribute and both maps are in place before bound() runs, so calls it makes back
        // into the host find the controller.
        const int key = m_nextKey++;
        made->m_key = key;
        QWebElement keyed = element;
        keyed.setAttribute(kKey, QString::number(key));
        ElementController* controller = made.get();
        m_controllers[key] = std::move(made);
        m_frames.insert(key, QPointer<QWebFrame>(frame));
        controller->bound();
        // bound() may have led to the controller being dropped, so it is looked up by key before
        // the pointer is used again.
        if (!controllerForKey(key))
            continue;
        controller->layout(layoutContext());
        repaint(*controller);
    }
}

void ElementHost::unbindWithin(const QWebElement& root)
{
    if (root.isNull())
        return;
    QList<int> keys;
    if (root.hasAttribute(kKey))
        keys << root.attribute(kKey).toInt();
    for (const QWebElement& element : root.findAll(QStringLiteral("[vq-key]")))
        keys << element.attribute(kKey).toInt();
    for (int key : keys) {
        ElementController* controller = controllerForKey(key);
        // The attribute is plain markup and could name a controller of another frame; only those
        // in root's own frame are dropped.
        if (controller && controller->element().webFrame() == root.webFrame())
            drop(key);
    }
}

void ElementHost::bindAll()
{
    QList<QWebFrame*> frames { m_page.mainFrame() };
    // The list grows while it is walked, so nested frames at every depth are reached. An index is
    // used because appending can invalidate iterators.
    for (int i = 0; i < frames.size(); ++i) {
        frames += frames[i]->childFrames();
        bindWithin(frames[i]->documentElement());
    }
}

// Destroys the controller, so pointers to it are dead afterwards; passes over many controllers
// therefore hold keys.
void ElementHost::drop(int key)
{
    m_images.remove(key);
    m_frames.remove(key);
    m_controllers.erase(key);
}

ElementController* ElementHost::controllerOf(const QWebElement& element) const
{
    return isBound(element) ? controllerForKey(element.attribute(kKey).toInt()) : nullptr;
}

ElementController* ElementHost::controllerForKey(int key) const
{
    auto it = m_controllers.find(key);
    return it == m_controllers.end() ? nullptr : it->second.get();
}

ElementController* ElementHost::controllerInFrame(const QWebFrame* frame, int key) const
{
    ElementController* controller = controllerForKey(key);
    // Keys are unique across the page's frames, so the frame check is what stops one frame from
    // reaching another's controller.
    return controller && frame && m_frames.value(key) == frame ? controller : nullptr;
}

void ElementHost::repaint(ElementController& controller)
{
    platform::assertEngineThread();
    if (!controller.paints())
        return;
    QWebElement element = controller.element();
    // Reading a box size lays the document out first.
    element.evaluateJavaScript(QStringLiteral("this.offsetWidth"));
    const QSize box = element.geometry().size();
    Painted& painted = m_images[controller.key()];
    // A new version makes a new address, so the page fetches the new image instead of reusing the
    // one it has. The first image is version 1.
    ++painted.version;
    if (box.isEmpty()) {
        painted.image = QImage();
        controller.setStyle(QStringLiteral("background-image"), QStringLiteral("none"));
        return;
    }
    // With a ratio of 2, a 96 x 40 box gets a 192 x 80 image. The painter is scaled to match, so
    // paint() keeps working in layout pixels.
    QImage image(box * m_deviceRatio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.scale(m_deviceRatio, m_deviceRatio);
        controller.paint(painter, box);
    }
    // Stored before the address is set, so a request for that address finds the image.
    painted.image = image;
    controller.setStyle(QStringLiteral("background-image"),
        QStringLiteral("url(vqimg:%1/%2/%3)").arg(m_pageId).arg(controller.key()).arg(painted.version));
    // Fits the image to the box whatever the device ratio.
    controller.setStyle(QStringLiteral("background-size"), QStringLiteral("100% 100%"));
    controller.setStyle(QStringLiteral("background-repeat"), QStringLiteral("no-repeat"));
}

QByteArray ElementHost::imageBytes(const QUrl& address) const
{
    const QStringList parts = address.path().split(QLatin1Char('/'));
    // The version is not compared: an address with an older one gets the current image.
    if (address.scheme().compare(QLatin1String("vqimg"), Qt::CaseInsensitive) != 0 || parts.size() != 3
        || parts[0].toInt() != m_pageId)
        return QByteArray();
    auto it = m_images.find(parts[1].toInt());
    if (it == m_images.end() || it->image.isNull())
        return QByteArray();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    it->image.save(&buffer, "PNG");
    return bytes;
}

ElementLayoutContext ElementHost::layoutContext() const
{
    ElementLayoutContext context;
    const int preferred = m_page.preferredContentsSize().width();
    // A preferred contents width, when set, wins over the viewport's. A square screen counts as
    // not landscape.
    context.viewportWidth = preferred > 0 ? preferred : m_page.viewportSize().width();
    const auto screen = CoreThreadContext::instance().screenSize();
    context.landscape = screen.first > screen.second;
    return context;
}

void ElementHost::relayout(bool force)
{
    // Styles set by layout() can change the contents size, whose signal calls relayout() again;
    // the flag ends that recursion, even for a forced call.
    if (m_inRelayout || m_controllers.empty())
        return;
    const ElementLayoutContext context = layoutContext();
    // Both remembered values start at -1, so the first pass with controllers runs.
    if (!force && context.viewportWidth == m_laidOutWidth && int(context.landscape) == m_laidOutLandscape)
        return;
    m_inRelayout = true;
    m_laidOutWidth = context.viewportWidth;
    m_laidOutLandscape = context.landscape;
    // Keys are copied because layout() may add or drop controllers, and each is looked up again
    // before use. The map keeps them ascending, which is the order of binding.
    QList<int> keys;
    for (const auto& entry : m_controllers)
        keys << entry.first;
    for (int key : keys) {
        if (ElementController* controller = controllerForKey(key))
            controller->layout(context);
    }
    // Painting waits until every controller has laid out, since one element's new size can change
    // another's box.
    for (int key : keys) {
        if (ElementController* controller = controllerForKey(key))
            repaint(*controller);
    }
    m_inRelayout = false;
}

void ElementHost::setNightSkin(bool on)
{
    // Setting the same skin again costs no repaint; a change repaints but does not lay out.
    if (m_nightSkin == on)
        return;
    m_nightSkin = on;
    QList<int> keys;
    for (const auto& entry : m_controllers)
        keys << entry.first;
    for (int key : keys) {
        if (ElementController* controller = controllerForKey(key))
            repaint(*controller);
    }
}

void ElementHost::settingsApplied()
{
    QList<int> keys;
    for (const auto& entry : m_controllers)
        keys << entry.first;
    for (int key : keys) {
        if (ElementController* controller = controllerForKey(key))
            controller->settingsChanged();
    }
}

void ElementHost::followLink(QWebFrame* frame, const QString& address)
{
    if (!frame || address.isEmpty())
        return;
    // A relative address is resolved against the frame's base URL.
    const QUrl url = frame->baseUrl().resolved(QUrl(address));
    LinkDispatcher::Link link;
    link.page = &m_page;
    link.frame = frame;
    link.address = url.toString();
    link.trustedClick = true;
    // When dispatch() returns false, the link is not loaded here.
    if (!LinkDispatcher::dispatch(link))
        return;
    // The link steps ran: the load itself takes none again.
    RequestRoles::instance().markOwnLoad(frame, url);
    frame->load(QNetworkRequest(url));
}

bool ElementHost::relayEvent(QWebFrame* frame, int key, const QString& type, int x, int y, bool trusted)
{
    ElementController* controller = controllerInFrame(frame, key);
    // False lets the page's own handlers see an event whose key is unknown or belongs to another
    // frame.
    if (!controller)
        return false;
    ElementEvent event;
    event.type = type;
    event.x = x;
    event.y = y;
    event.trusted = trusted;
    return controller->handleEvent(event);
}

void ElementHost::relayAttribute(QWebFrame* frame, int key, const QString& name)
{
    if (ElementController* controller = controllerInFrame(frame, key))
        controller->attributeChanged(name);
}

void ElementHost::relayRemoved(QWebFrame* frame, const QVariantList& keys)
{
    for (const QVariant& key : keys) {
        ElementController* controller = controllerInFrame(frame, key.toInt());
        // An element that was moved is reported as removed though it is back in the document, so
        // only detached ones lose their controller.
        if (controller && !isAttached(controller->element()))
            drop(key.toInt());
    }
}
