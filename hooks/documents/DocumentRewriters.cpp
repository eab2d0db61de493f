/*
 * Decides by role and MIME type which document bodies are converted or held back. Each begin()
 * checks the response context, may change its MIME type or charset, and returns a body rewrite, or
 * null to leave the body alone. The body rewrites fit the transcoders and the data gate to one
 * interface, in which data() replaces a piece in place and finish() appends what is left.
 */
#include "hooks/documents/DocumentRewriters.h"

#include "engine/page/FrameRecord.h"
#include "hooks/DocumentClassifier.h"
#include "hooks/documents/DocumentDataGate.h"
#include "hooks/documents/RecodedPageTranscoder.h"
#include "hooks/documents/RssTranscoder.h"
#include "hooks/documents/XmlContentTypes.h"

#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

namespace {

class RecodedRewrite : public IResponseBodyRewrite {
public:
    RecodedRewrite(const QByteArray& charset, bool scripts)
        : m_transcoder(charset, scripts)
    {
    }
    bool changesBody() const override { return true; }
    void data(QByteArray& piece) override { piece = m_transcoder.feed(piece); }
    void finish(QByteArray& rest) override { rest += m_transcoder.finish(); }

private:
    RecodedPageTranscoder m_transcoder;
};

// The transcoder takes in each piece, but nothing goes out before the end: data() leaves the piece
// empty and the whole page comes from finish().
class RssRewrite : public IResponseBodyRewrite {
public:
    RssRewrite(const QUrl& feed, const QByteArray& charset)
        : m_transcoder(feed, charset)
    {
    }
    bool changesBody() const override { return true; }
    void data(QByteArray& piece) override
    {
        m_transcoder.feed(piece);
        piece.clear(); // read whole at the end
    }
    void finish(QByteArray& rest) override { rest += m_transcoder.finish(); }

private:
    RssTranscoder m_transcoder;
};

// Bytes leave the gate by two ways. While data() or finish() runs, they are collected in m_now and
// returned to the caller; when the gate's timer releases them between calls, they go to m_later.
// If the gate holds "ab" and data() brings "cd", the piece becomes "abcd" with the flags clear and
// empty with the flags set.
class GateRewrite : public IResponseBodyRewrite {
public:
    // The callback captures this, so the object has to stay at its address once built.
    GateRewrite(const QUrl& address, std::function<void(const QByteArray&)> later)
        : m_gate(address, [this](const QByteArray& bytes, bool finished) { handOn(bytes, finished); })
        , m_later(std::move(later))
    {
    }
    void data(QByteArray& piece) override
    {
        m_inCall = true;
        m_now.clear();
        m_gate.push(piece);
        piece = m_now;
        m_inCall = false;
    }
    void finish(QByteArray& rest) override
    {
        // The document's end takes what is held: nothing is lost or left waiting.
        m_inCall = true;
        m_now.clear();
        m_gate.finishNow();
        rest += m_now;
        m_inCall = false;
    }

private:
    // The finished flag isn't needed: the gate's end is only set by finishNow(), inside the
    // chain's own finish() call.
    void handOn(const QByteArray& bytes, bool)
    {
        if (m_inCall)
            m_now += bytes;
        else if (m_later && !bytes.isEmpty())
            m_later(bytes);
    }

    DocumentDataGate m_gate;
    std::function<void(const QByteArray&)> m_later;
    QByteArray m_now;
    bool m_inCall = false;
};

// Scripts count as enabled when there is no frame or page whose settings could be asked.
bool scriptsEnabled(QWebFrame* frame)
{
    if (!frame || !frame->page())
        return true;
    return frame->page()->settings()->testAttribute(QWebSettings::JavascriptEnabled);
}

} // namespace

std::unique_ptr<IResponseBodyRewrite> RecodedPageRewriter::begin(ResponseContext& context)
{
    if (context.request.role != RequestRole::Document || !context.record)
        return nullptr;
    // Any non-empty value marks a recoded page, "0" too.
    if (context.record->header("proxyrecoded").isEmpty() || !DocumentClassifier::isHtmlDocumentType(context.mimeType))
        return nullptr;
    context.mimeType = QStringLiteral("text/html");
    return std::make_unique<RecodedRewrite>(context.charset.toLatin1(), scriptsEnabled(context.request.frame));
}

std::unique_ptr<IResponseBodyRewrite> RssFeedRewriter::begin(ResponseContext& context)
{
    if (context.request.role != RequestRole::Document || context.mimeType != QLatin1String("application/rss+xml"))
        return nullptr;
    // Read before the next lines overwrite it: this charset belongs to the feed, while the page
    // made from the feed is labelled UTF-8.
    const QByteArray declared = context.charset.toLatin1();
    context.mimeType = QStringLiteral("text/html");
    context.charset = QStringLiteral("utf-8");
    return std::make_unique<RssRewrite>(context.url, declared);
}

// Works on the context alone. The body stays as it is, so the result is null in every case.
std::unique_ptr<IResponseBodyRewrite> XmlTypesRewriter::begin(ResponseContext& context)
{
    if (context.request.role == RequestRole::Document)
        context.mimeType = QString::fromLatin1(engineContentType(context.mimeType.toLatin1()));
    return nullptr;
}

std::unique_ptr<IResponseBodyRewrite> DocumentGateRewriter::begin(ResponseContext& context)
{
    // Without deliverLater, bytes released by the timer would have nowhere to go, so such a
    // response isn't gated.
    if (context.request.role != RequestRole::Document || !DocumentClassifier::isHtmlDocumentType(context.mimeType)
        || !context.deliverLater)
        return nullptr;
    return std::make_unique<GateRewrite>(context.url, context.deliverLater);
}

// The statics keep one object of each class, but the add calls run every time, so this is to be
// called once.
void installDocumentRewriters()
{
    static RecodedPageRewriter* recoded = new RecodedPageRewriter;
    static RssFeedRewriter* rss = new RssFeedRewriter;
    static XmlTypesRewriter* xml = new XmlTypesRewriter;
    static DocumentGateRewriter* gate = new DocumentGateRewriter;
    ResponseRewriters::add(RecodedPageRewriter::kOrder, recoded);
    ResponseRewriters::add(RssFeedRewriter::kOrder, rss);
    ResponseRewriters::add(XmlTypesRewriter::kOrder, xml);
    ResponseRewriters::add(DocumentGateRewriter::kOrder, gate);
}
