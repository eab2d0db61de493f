/*
 * Decides how an engine request is answered. createRequest() classifies the request, lets the
 * page's hooks change it and then tries the answers in a fixed order: a local source, a
 * synchronous reply, an empty "wnd:" page, a form post taken over by a hook, and last a
 * NetworkReplyVq started on the record that toResourceRequest() builds. Each reply has the manager
 * as its parent. The page may be null; hooks and user agent are then left out.
 */
#include "engine/network/NetworkAccessManagerVq.h"

#include "engine/network/CookieJarVq.h"
#include "engine/network/EmptyReplyVq.h"
#include "engine/network/NetworkReplyVq.h"
#include "engine/network/RequestRoles.h"
#include "engine/page/FrameRecord.h"
#include "engine/page/IPageHooks.h"
#include "engine/network/SynchronousReplyVq.h"
#include "engine/page/WebPageVq.h"
#include "net/transaction/FrameNetworkingContextVq.h"
#include "net/transaction/ResourceRequest.h"
#include "platform/core/ThreadChecks.h"
#include <QNetworkRequest>
#include <QWebFrame>

namespace {
QString methodFor(QNetworkAccessManager::Operation operation, const QNetworkRequest& request)
{
    switch (operation) {
    case QNetworkAccessManager::HeadOperation: return QStringLiteral("HEAD");
    case QNetworkAccessManager::GetOperation: return QStringLiteral("GET");
    case QNetworkAccessManager::PutOperation: return QStringLiteral("PUT");
    case QNetworkAccessManager::PostOperation: return QStringLiteral("POST");
    case QNetworkAccessManager::DeleteOperation: return QStringLiteral("DELETE");
    default: break;
    }
    // Other operations carry their verb in the request, as sendCustomRequest() does for PATCH;
    // without the attribute the method is an empty string.
    return QString::fromLatin1(request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray());
}

int cachePolicyFor(const QNetworkRequest& request)
{
    switch (request.attribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork).toInt()) {
    case QNetworkRequest::AlwaysNetwork: return ResourceRequest::ReloadIgnoringCacheData;
    case QNetworkRequest::PreferCache: return ResourceRequest::ReturnCacheDataElseLoad;
    case QNetworkRequest::AlwaysCache: return ResourceRequest::ReturnCacheDataDontLoad;
    // PreferNetwork lands here, and so does a request without the attribute, since that is the
    // default asked for above.
    default: return ResourceRequest::UseProtocolCachePolicy;
    }
}
}

NetworkAccessManagerVq::NetworkAccessManagerVq(WebPageVq* page)
    : QNetworkAccessManager(page)
    , m_page(page)
{
    CookieJarVq::install(page, this);
}

ResourceRequest NetworkAccessManagerVq::toResourceRequest(Operation operation, const QNetworkRequest& request, QIODevice* outgoing)
{
    ResourceRequest record(request.url());
    record.setHttpMethod(methodFor(operation, request));
    record.setCachePolicy(cachePolicyFor(request));
    for (const QByteArray& name : request.rawHeaderList())
        record.setHttpHeaderField(QString::fromLatin1(name), QString::fromLatin1(request.rawHeader(name)));
    // readAll() uses up a sequential device, so createRequest() converts a request once at most
    // and takes the body from the record afterwards.
    if (outgoing)
        record.setHttpBody(outgoing->readAll());
    return record;
}

namespace {
const char kPostBody[] = "vqPostBody";

void keepPostBody(QNetworkReply* reply, QObject* frame, const QByteArray& body)
{
    auto* webFrame = qobject_cast<QWebFrame*>(frame);
    // A null body means the request was no POST; sub-frame posts are not kept either.
    if (webFrame && !webFrame->parentFrame() && !body.isNull())
        reply->setProperty(kPostBody, body);
}
}

QByteArray NetworkAccessManagerVq::keptPostBody(const QNetworkReply* reply)
{
    return reply ? reply->property(kPostBody).toByteArray() : QByteArray();
}

QNetworkReply* NetworkAccessManagerVq::answerLocally(Operation operation, const QNetworkRequest& request,
    const LocalSource& source)
{
    auto* frame = qobject_cast<QWebFrame*>(request.originatingObject());
    // Checked before the source is asked, so a refused frame's request never reaches answer().
    if (source.localFramesOnly && !FrameRecords::instance().isLocalChain(frame))
        return new LocalReplyVq(operation, request, QNetworkReply::ContentAccessDenied, this);
    const LocalAnswer answer = source.answer(request.url(), frame);
    // Null and empty differ: an empty but non-null array is a successful answer of zero bytes.
    if (answer.bytes.isNull())
        return new LocalReplyVq(operation, request, QNetworkReply::ContentNotFoundError, this);
    return new LocalReplyVq(operation, request, answer.type, answer.bytes, this);
}

QNetworkReply* NetworkAccessManagerVq::createRequest(Operation operation, const QNetworkRequest& original, QIODevice* outgoing)
{
    platform::assertEngineThread();
    // Classified from the request as the engine made it, before a hook can change it.
    const RequestRoleInfo role = RequestRoles::instance().classify(original);
    QNetworkRequest request = original;
    if (m_page) {
        for (const auto& hooks : m_page->hooks())
            hooks->prepareRequest(role, request);
    }
    // The hooks' version counts from here on: a hook that changes the address also changes which
    // source or scheme matches.
    if (const LocalSource source = localSourceFor(request.url()))
        return answerLocally(operation, request, source);
    if (request.attribute(QNetworkRequest::SynchronousRequestAttribute).toBool())
        return new SynchronousReplyVq(operation, request, toResourceRequest(operation, request, outgoing), this);

    // A "wnd:" page starts empty; the shell fills it.
    if (request.url().scheme().compare(QLatin1String("wnd"), Qt::CaseInsensitive) == 0)
        return new EmptyReplyVq(operation, request, "text/html", this);

    QObject* frame = request.originatingObject();
    ResourceRequest record = toResourceRequest(operation, request, outgoing);
    const QByteArray postBody = operation == PostOperation ? record.httpBody() : QByteArray();
    if (operation == PostOperation && role.role == RequestRole::Document && role.origin == NavigationOrigin::Form && m_page) {
        for (const auto& hooks : m_page->hooks()) {
            // The first hook that takes the post over ends it: the engine sees a canceled load and
            // no handle is started.
            if (hooks->takesOverFormPost(role.frame, request, postBody))
                return new LocalReplyVq(operation, request, QNetworkReply::OperationCanceledError, this);
        }
    }
    const QString userAgent = m_page ? m_page->userAgentFor(request.url()) : QString();
    const QString referrer = QString::fromLatin1(request.rawHeader("Referer"));
    auto context = FrameNetworkingContextVq::create(frame, userAgent, referrer);

    auto* reply = new NetworkReplyVq(operation, request, std::move(record), role, this);
    keepPostBody(reply, frame, postBody);
    // Announced before start(), so that listeners can connect before the handle delivers anything.
    emit replyStarting(reply);
    reply->start(context.get());
    return reply;
}
