/*
 * Keeps each document's flags in step from response to loaded page. The rewriter fills the frame's
 * record from headers and address, then a prescan of the arriving markup may add the mobile flag,
 * and the meta elements are checked again after loading. Later mobile changes go through
 * setMobilePage, which refuses records the frame no longer holds. The listener carries the flags
 * of a committed record to the window, the script setting and the subframes. Image sizes take a
 * separate path: stored by address as responses arrive, applied to the elements later.
 */
#include "hooks/DocumentFlags.h"

#include "hooks/DocumentClassifier.h"
#include "hooks/MarkupPrescan.h"
#include "foundation/settings/CSettingManager.h"
#include "net/transaction/ResourceResponse.h"
#include "engine/page/WebPageVq.h"
#include "port/window/CWebView.h"

#include <QPointer>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

namespace {

// Matches the record by pointer among those the frame holds now. Callers that keep a raw pointer
// must ask this before reading through it, since the record may have been dropped.
bool isCurrentOrPending(QWebFrame* frame, const FrameRecord* record)
{
    FrameRecords& records = FrameRecords::instance();
    return record && (records.current(frame) == record || records.hasPending(frame, record));
}

// Only reads the pieces as they pass and leaves their bytes unchanged. It can outlive the
// navigation it was made for, so frame and record are checked again before each use.
class PrescanRewrite : public IResponseBodyRewrite {
public:
    PrescanRewrite(QWebFrame* frame, FrameRecord* record)
        : m_frame(frame)
        , m_record(record)
    {
    }
    void data(QByteArray& piece) override
    {
        if (m_scan.done())
            return;
        m_scan.feed(piece);
        // The order matters: the frame pointer turns null when the frame is destroyed, and the
        // record is dereferenced only after the frame is known to hold it. The last test avoids
        // setting the flag twice.
        if (m_scan.marksMobilePage() && m_frame && isCurrentOrPending(m_frame, m_record) && !m_record->has(FrameRecord::MobilePage))
            DocumentFlags::setMobilePage(m_frame, m_record, true);
    }

private:
    MarkupPrescan m_scan;
    QPointer<QWebFrame> m_frame;
    FrameRecord* m_record;
};

// A value of the response, empty when absent.
QString headerText(const FrameRecord& record, const char* name)
{
    return QString::fromLatin1(record.header(name));
}

} // namespace

std::unique_ptr<IResponseBodyRewrite> DocumentFlagsRewriter::begin(ResponseContext& context)
{
    if (context.request.role != RequestRole::Document || !context.record || !context.request.frame)
        return nullptr;
    FrameRecord& record = *context.record;
    QWebFrame* frame = context.request.frame;
    record.dataMode = headerText(record, "vqm-data-mode");
    record.pageInfo = headerText(record, "pageinfo");
    record.proxyRecoded = !record.header("proxyrecoded").isEmpty();
    record.cameThroughProxy = !record.header("receivedfromvqproxy").isEmpty();
    if (!record.header("proxy-exec-js").isEmpty())
        record.flags |= FrameRecord::ProxyExecJS;

    // The original type is kept because the next step may replace it with text/html, and the WAP
    // XHTML type alone is enough to mark a page mobile.
    const QString original = context.mimeType;
    // The HTML parser reads XHTML and WAP XHTML: no XML parse errors.
    if (original == QLatin1String("application/xhtml+xml") || original == QLatin1String("application/vnd.wap.xhtml+xml"))
        context.mimeType = QStringLiteral("text/html");

    const QString address = QString::fromLatin1(context.url.toEncoded());
    record.xhtmlMobile = DocumentClassifier::isXhtmlMobile(original, address);
    if (context.request.mainFrame) {
        const DocumentClassifier::Result result = DocumentClassifier::fromSettings().classify(address, original, record.contentLength);
        // Added with OR so that the ProxyExecJS bit set above survives.
        record.flags |= result.flags;
    } else if (QWebPage* page = frame->page()) {
        // A subframe copies the flags of the main frame's current record and is not classified by
        // its own address. The listener settles these bits again when the subframe commits.
        if (const FrameRecord* main = FrameRecords::instance().current(page->mainFrame()))
            record.flags |= main->flags & (FrameRecord::MobilePage | FrameRecord::InternalPage);
    }
    if (!DocumentClassifier::isHtmlDocumentType(context.mimeType))
        return nullptr;
    return std::make_unique<PrescanRewrite>(frame, &record);
}

std::unique_ptr<IResponseBodyRewrite> ImageSizeRewriter::begin(ResponseContext& context)
{
    if (context.request.role == RequestRole::Document || !context.request.frame || !context.response
        || !context.mimeType.startsWith(QLatin1String("image/")))
        return nullptr;
    bool number = false;
    const qulonglong value = context.response->httpHeaderField(QStringLiteral("image-orig-size")).trimmed().toULongLong(&number);
    // Both dimensions are packed into 32 bits, so a larger number cannot be a size and zero means
    // none.
    if (!number || value == 0 || value > 0xffffffffULL)
        return nullptr;
    // For example, 7864640 is 120 * 65536 + 320, which gives a width of 320 and a height of 120.
    // The key is the encoded address, the same form the lookup in applyOriginalImageSizes builds.
    if (FrameRecord* record = FrameRecords::instance().current(context.request.frame))
        record->originalImageSizes.insert(QString::fromLatin1(context.url.toEncoded()), QSize(int(value & 0xffff), int(value >> 16)));
    return nullptr;
}

namespace DocumentFlags {

void applyOriginalImageSizes(QWebFrame* frame)
{
    const FrameRecord* record = frame ? FrameRecords::instance().current(frame) : nullptr;
    if (!record || record->originalImageSizes.isEmpty())
        return;
    for (QWebElement image : frame->findAllElements(QStringLiteral("img"))) {
        // The src attribute may be relative, so it is resolved against the base address before it
        // can equal a stored key.
        const QUrl source = frame->baseUrl().resolved(QUrl(image.attribute(QStringLiteral("src"))));
        const auto it = record->originalImageSizes.constFind(QString::fromLatin1(source.toEncoded()));
        // An image that gives even one dimension is left alone, as adding the other could distort
        // the proportions the page asked for.
        if (it == record->originalImageSizes.constEnd() || image.hasAttribute(QStringLiteral("width"))
            || image.hasAttribute(QStringLiteral("height")))
            continue;
        image.setAttribute(QStringLiteral("width"), QString::number(it->width()));
        image.setAttribute(QStringLiteral("height"), QString::number(it->height()));
    }
}

void setMobilePage(QWebFrame* frame, FrameRecord* record, bool on)
{
    // This comes before any access to the record, which may belong to an abandoned navigation.
    if (!isCurrentOrPending(frame, record))
        return;
    FrameRecords& records = FrameRecords::instance();
    // setFlag is addressed by frame, not by record, so a pending record has its bits written
    // directly. Its flags reach the window when it commits. Turning the mobile flag off does not
    // bring the small flag back.
    if (records.current(frame) != record) {
        record->flags = on ? (record->flags | FrameRecord::MobilePage) & ~FrameRecord::SmallPage : record->flags & ~FrameRecord::MobilePage;
        return;
    }
    if (on)
        records.setFlag(frame, FrameRecord::SmallPage, false);
    records.setFlag(frame, FrameRecord::MobilePage, on);
}

void applyLoadedMetas(QWebFrame* frame)
{
    FrameRecord* record = frame ? FrameRecords::instance().current(frame) : nullptr;
    if (!record || record->has(FrameRecord::MobilePage))
        return;
    // The reader's document keeps the first page's head; its mark is the
    // reader's, which clears it for a page built for desktops.
    if (const CWebView* window = frame->parentFrame() ? nullptr : CWebView::windowForPage(frame->page()); window && window->isInSmartReader())
        return;
    // One matching element is enough, and nothing here clears the flag when none matches.
    for (const QWebElement& meta : frame->findAllElements(QStringLiteral("meta"))) {
        if (MarkupPrescan::metaMarksMobilePage(meta.attribute(QStringLiteral("name")), meta.attribute(QStringLiteral("http-equiv")),
                meta.attribute(QStringLiteral("content")), meta.hasAttribute(QStringLiteral("content")))) {
            setMobilePage(frame, record, true);
            return;
        }
    }
}

namespace {
class WindowListener : public IFrameRecordListener {
public:
    void frameCommitted(QWebFrame* frame, const FrameRecord& record) override
    {
        if (frame->parentFrame()) {
            // A subframe follows the main frame, whatever its own address.
            const FrameRecord* main = FrameRecords::instance().current(frame->page()->mainFrame());
            const uint8_t shared = FrameRecord::MobilePage | FrameRecord::InternalPage;
            // The shared bits are replaced, not added: those the main frame lacks are cleared, and
            // without a main record both go. The subframe's other bits stay.
            if (FrameRecord* own = FrameRecords::instance().current(frame))
                own->flags = (own->flags & ~shared) | (main ? main->flags & shared : 0);
            return;
        }
        // Content set by the engine window (local pages) had no response:
        // its address alone classifies it.
        if (!record.hadResponse) {
            if (FrameRecord* own = FrameRecords::instance().current(frame)) {
                const QString address = QString::fromLatin1(frame->url().toEncoded());
                own->flags |= DocumentClassifier::fromSettings().classify(address, QString(), QByteArray()).flags;
            }
        }
        CWebView* window = CWebView::windowForPage(frame->page());
        if (!window)
            return;
        // The window's mark is its shown page's: the hidden page reading
        // ahead is the window's too, but lays nothing out for the user.
        if (frame->page() == static_cast<QWebPage*>(window->page()))
            window->setMobilePage(record.has(FrameRecord::MobilePage));
        // Scripts run on internal pages whatever the user chose; the proxy's
        // direct mode only counts on documents the proxy served.
        if (const CSettingManager* settings = window->settings()) {
            const bool user = settings->snapshot()->values.advance.EnableJavaScript;
            // With scripts turned off by the user, data mode "0" turns them on only if the
            // response also came through the proxy; the mode header alone is not enough.
            const bool allowed = user || record.has(FrameRecord::InternalPage)
                || (record.cameThroughProxy && record.dataMode == QLatin1String("0"));
            frame->page()->settings()->setAttribute(QWebSettings::JavascriptEnabled, allowed);
        }
    }
    void frameFlagsChanged(QWebFrame* frame, const FrameRecord& record, uint8_t changed) override
    {
        // Stops the setFlag calls made for subframes below from being handled as changes of the
        // main frame.
        if (frame->parentFrame() || !(changed & FrameRecord::MobilePage))
            return;
        if (CWebView* window = CWebView::windowForPage(frame->page()); window && frame->page() == static_cast<QWebPage*>(window->page()))
            window->setMobilePage(record.has(FrameRecord::MobilePage));
        // Subframes follow.
        for (QWebFrame* child : frame->childFrames()) {
            if (FrameRecords::instance().current(child))
                FrameRecords::instance().setFlag(child, FrameRecord::MobilePage, record.has(FrameRecord::MobilePage));
        }
    }
};
}

void installListener()
{
    // The listener is never deleted, so its registration holds until the program ends. The guard
    // in installEngineHooks keeps it from being added twice.
    static WindowListener* listener = new WindowListener;
    FrameRecords::instance().addListener(listener);
}

} // namespace DocumentFlags
