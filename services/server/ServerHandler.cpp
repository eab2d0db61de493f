/*
 * Posts the client's request record through the network adapter and collects the reply in m_body
 * until the exchange ends. sendRequest builds a request from the record; the adapter then reports
 * through onResponse, onData and onFinished or onError. A redirect rewrites the record's url and
 * starts another transaction within the same exchange. m_transactionId tells whether a transaction
 * must be released, and m_busy whether an exchange runs; both are reset before the client hears an
 * outcome, because it may delete the handler in that call.
 */
#include "services/server/ServerHandler.h"
#include "foundation/settings/CSettingManager.h"
#include "net/http/CHttpResponse.h"
#include "net/http/NetworkAdapterVq.h"
#include "net/transaction/ResourceError.h"
#include "services/envelope/ReplyLimit.h"
#include "services/server/IServerClient.h"
#include "services/server/ServerValueRules.h"
#include <QUrl>

namespace {

const QString httpFailed = QStringLiteral("Http Failed");
const QString redirectTooMany = QStringLiteral("Redirect too many");
const QString replyTooLarge = QStringLiteral("Reply Too Large");

bool serverSwitchOn()
{
    // The switch is on from construction; without a manager nothing turned it off.
    const CSettingManager* settings = CSettingManager::existingInstance();
    return !settings || settings->values().network.serverRequestsEnabled;
}

} // namespace

ServerHandler::ServerHandler(IServerClient* client)
    : m_client(client)
{
    if (client && client->serverRequest())
        m_baseUrl = client->serverRequest()->url;
}

ServerHandler::~ServerHandler()
{
    // Releases the transaction, so the adapter does not call a listener that is gone.
    cancel();
}

int64_t ServerHandler::replyLimit()
{
    return serverReplyLimit();
}

bool ServerHandler::sendRequest()
{
    if (!serverSwitchOn())
        return false;
    // The new record is not sent in this case; a caller that wants to replace the exchange cancels
    // first.
    if (m_busy)
        return true;
    m_request.reset();
    if (!buildRequest())
        return false;
    releaseTransaction();
    m_body.clear();
    return startTransaction();
}

bool ServerHandler::buildRequest()
{
    const ServerRequest* source = m_client ? m_client->serverRequest() : nullptr;
    if (!source)
        return false;
    auto request = std::make_unique<VqNet::CHttpRequest>(source->url);
    request->method = QStringLiteral("POST");
    request->handOverRedirects = true;
    // Body and headers are taken from the record at each build, so a redirected POST carries the
    // same body again.
    request->setBody(source->body.constData(), int32_t(source->body.size()));
    request->setHeader(QStringLiteral("Accept"),
        QStringLiteral("application/xml,application/xhtml+xml,text/html;q=0.9,text/plain;q=0.8,image/png,*/*;q=0.5"));
    request->setHeader(QStringLiteral("Content-Type"),
        m_formEncoded ? QStringLiteral("application/x-www-form-urlencoded") : QStringLiteral("application/octet-stream"));
    request->setHeader(QStringLiteral("Content-Length"), QString::number(source->body.size()));
    request->setHeader(QStringLiteral("Connection"), QStringLiteral("close"));
    m_request = std::move(request);
    return true;
}

bool ServerHandler::startTransaction()
{
    // Posted and released, never waited for: a wait serves the main loop,
    // whose work may delete this handler or its client meanwhile.
    m_transactionId = NetworkAdapterVq::instance().postTransaction(m_request.get(), this, true);
    // An id of -1 means the adapter took nothing, so there is nothing to release and the handler
    // stays idle.
    m_busy = m_transactionId != -1;
    return m_busy;
}

void ServerHandler::releaseTransaction()
{
    if (m_transactionId != -1) {
        const int32_t id = m_transactionId;
        // Cleared before the adapter is called, so a nested release finds nothing left to do.
        m_transactionId = -1;
        NetworkAdapterVq::instance().releaseTransaction(id);
    }
}

void ServerHandler::cancel()
{
    releaseTransaction();
    m_busy = false;
}

void ServerHandler::fail(const QString& domain, int code)
{
    releaseTransaction();
    m_busy = false;
    m_body.clear();
    // The error is a local, so it stays valid while the client handles it, even if this handler is
    // deleted.
    const ResourceError error(domain, code, QString(), QString());
    // Last: the client may delete this handler.
    m_client->onError(error);
}

void ServerHandler::onProgress(int32_t, int32_t) { }

void ServerHandler::onResponse(int32_t, const VqNet::CHttpResponse* response)
{
    // Each response starts a new body, so nothing of an earlier hop is mixed into the final one.
    m_body.clear();
    // A null response counts as status 0 and so fails below as not 200.
    const int status = response ? response->statusCode : 0;
    if (status >= 300 && status <= 399) {
        const QString location = response->headerValue(QStringLiteral("location"));
        // Without a location the 3xx is the answer: its body goes to the client.
        if (location.isEmpty())
            return;
        followRedirect(location);
        return;
    }
    m_redirectCount = 0;
    if (status != 200) {
        fail(httpFailed, -1);
        return;
    }
    // Refuses by the announced length before data is collected; onData still counts the bytes that
    // really arrive.
    if (response->expectedContentLength > replyLimit())
        fail(replyTooLarge, -1);
}

void ServerHandler::followRedirect(const QString& location)
{
    // Counting from 0, ten redirects are followed and the eleventh fails.
    if (m_redirectCount >= maxRedirects) {
        fail(redirectTooMany, -1);
        return;
    }
    QUrl target(location);
    // A relative location is resolved against the base: "z" against a path "/x/y" gives "/x/z".
    if (!target.isValid() || target.isRelative())
        target = QUrl(m_baseUrl).resolved(QUrl(location));
    const QString targetText = target.toString();
    // Only web addresses are followed; anything else would be posted nowhere.
    if (!serverValue::isWebAddress(targetText) || !m_client->serverRequest()) {
        fail(httpFailed, -1);
        return;
    }
    ++m_redirectCount;
    m_request.reset();
    // buildRequest reads the address from the record, so the target must be stored there first;
    // the client sees the new url too.
    m_client->serverRequest()->url = targetText;
    if (!buildRequest()) {
        fail(httpFailed, -1);
        return;
    }
    // Must come before startTransaction, which overwrites m_transactionId; the old transaction
    // could not be released afterwards.
    releaseTransaction();
    if (!startTransaction())
        fail(httpFailed, -1);
}

void ServerHandler::onData(int32_t, const char* bytes, int32_t length)
{
    if (length <= 0)
        return;
    // The sum is made in 64 bits. With a limit of 100 and 60 bytes held, 40 more are accepted and
    // 41 fail the exchange.
    if (m_body.size() + int64_t(length) > replyLimit()) {
        fail(replyTooLarge, -1);
        return;
    }
    m_body.append(bytes, length);
}

void ServerHandler::onFinished(int32_t)
{
    // The adapter delivers nothing of a transaction once it was released, so
    // this finish belongs to the current exchange.
    releaseTransaction();
    m_busy = false;
    QByteArray body;
    // The body moves into a local, so the reference the client borrows outlives this handler if
    // the client deletes it.
    body.swap(m_body);
    m_client->onResponse(body);
}

void ServerHandler::onError(int32_t, int32_t code, const char* text)
{
    fail(QString::fromUtf8(text ? text : ""), code);
}
