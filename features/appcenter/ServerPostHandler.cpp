/*
 * Sends one client's body as an HTTP POST and hands back the gathered reply. start() builds the
 * request and a transaction that reports through the observer callbacks; the data collects in
 * m_received until didFinishLoading passes it on or a failure drops it. m_busy marks an exchange
 * in flight, and m_transaction stays set until releaseTransaction gives it up or the transaction
 * reports itself gone.
 */
#include "features/appcenter/ServerPostHandler.h"

#include "net/http/HttpHooks.h"
#include "net/transaction/BaseTransaction.h"
#include "net/transaction/TransactionFactory.h"
#include "platform/core/ThreadChecks.h"
#include "services/envelope/ReplyLimit.h"

ServerPostHandler::ServerPostHandler(ServerPostClient* client)
    : m_client(client)
{
}

ServerPostHandler::~ServerPostHandler()
{
    releaseTransaction();
}

void ServerPostHandler::releaseTransaction()
{
    // The member is cleared before release(), so a callback made during the release finds no
    // transaction to release a second time.
    if (BaseTransaction* transaction = m_transaction) {
        m_transaction = nullptr;
        transaction->release();
    }
}

bool ServerPostHandler::start()
{
    platform::assertEngineThread();
    if (!m_client)
        return false;
    if (m_client->body.isEmpty() || m_busy)
        return true;
    const QUrl url(m_client->url, QUrl::StrictMode);
    if (m_client->url.isEmpty() || !url.isValid() || url.isRelative())
        return false;
    ResourceRequest request(url);
    const QByteArray cookie = VqNet::cookieHeaderForUrl(url);
    if (!cookie.isEmpty())
        request.setHttpHeaderField(QStringLiteral("Cookie"), QString::fromLatin1(cookie));
    request.setHttpMethod(QStringLiteral("POST"));
    request.setHttpHeaderField(QStringLiteral("Accept"),
        QStringLiteral("application/xml,application/xhtml+xml,text/html;q=0.9,text/plain;q=0.8,image/png,*/*;q=0.5"));
    request.setHttpHeaderField(QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream"));
    request.setHttpHeaderField(QStringLiteral("Content-Length"), QString::number(m_client->body.size()));
    request.setHttpHeaderField(QStringLiteral("Connection"), QStringLiteral("close"));
    // Named twice by the exchange; a request holds one field per name, so
    // the second setting keeps the first place.
    request.setHttpHeaderField(QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream"));
    request.setHttpBody(m_client->body);
    releaseTransaction();
    m_transaction = createTransaction(request, this);
    if (!m_transaction)
        return false;
    m_received.clear();
    // The limit is read anew for each exchange and holds until the next start.
    m_limit = serverReplyLimit();
    m_busy = true;
    // Any result but 0 means the exchange did not begin, so the transaction and the busy mark are
    // undone.
    if (m_transaction->start() != 0) {
        releaseTransaction();
        m_busy = false;
        return false;
    }
    return true;
}

void ServerPostHandler::stop()
{
    if (!m_transaction)
        return;
    m_transaction->cancel();
    releaseTransaction();
    m_busy = false;
}

void ServerPostHandler::didReceiveData(const char* bytes, int32_t length, int32_t)
{
    if (length <= 0)
        return;
    // A reply past the server limit is a failed exchange, not a huge buffer.
    if (m_received.size() + int64_t(length) > m_limit) {
        m_received.clear();
        // Cleared here as well, because stop() returns early and leaves the mark set when
        // transactionGone has already nulled m_transaction.
        m_busy = false;
        stop();
        if (m_client)
            m_client->onError(-1);
        return;
    }
    m_received.append(bytes, length);
}

void ServerPostHandler::didFinishLoading()
{
    // An empty reply ends the exchange without a call to the client.
    m_busy = false;
    releaseTransaction();
    if (!m_received.isEmpty() && m_client)
        m_client->onData(m_received);
}

void ServerPostHandler::didFail(const ResourceError& error)
{
    m_received.clear();
    m_busy = false;
    stop();
    if (m_client)
        m_client->onError(error.errorCode());
}
