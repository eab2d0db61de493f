/*
 * Posts a packed safety message and gathers the reply in m_body until it ends, fails or passes the
 * limit. A non-null m_transaction marks a running exchange; it is cleared before the client hears
 * of the outcome, so later callbacks are ignored.
 */
#include "services/safety/CoreSafeTransaction.h"

#include "net/transaction/BaseTransaction.h"
#include "net/transaction/TransactionFactory.h"
#include "services/envelope/MessagePacker.h"
#include "services/envelope/ReplyLimit.h"
#include "services/proto/SafeMessages.h"
#include "services/safety/SafeTransactionClient.h"
#include <QUrl>

CoreSafeTransaction::CoreSafeTransaction(SafeTransactionClient* client)
    : SafeTransaction(client)
{
}

CoreSafeTransaction::~CoreSafeTransaction()
{
    // The transaction was given this object as its observer, so it is let go before the object
    // dies.
    releaseTransaction();
}

void CoreSafeTransaction::releaseTransaction()
{
    // The member is cleared before the release, so a callback made during it finds null and
    // returns.
    if (BaseTransaction* transaction = m_transaction) {
        m_transaction = nullptr;
        transaction->release();
    }
}

bool CoreSafeTransaction::send(const VqSafeRequest& message)
{
    QByteArray packed;
    // Packing and the URL check come before the old exchange is released, so a message rejected
    // here leaves that one running.
    if (!MessagePacker::packSafeMessage(message, message.kindCode(), packed))
        return false;
    const QUrl url(message.serverAddress, QUrl::StrictMode);
    // An address without a scheme can be valid for QUrl, yet is relative and cannot be posted to.
    if (!url.isValid() || url.isRelative())
        return false;
    ResourceRequest request(url);
    request.setHttpMethod(QStringLiteral("POST"));
    request.setHttpHeaderField(QStringLiteral("Accept"),
        QStringLiteral("application/xml,application/xhtml+xml,text/html;q=0.9,text/plain;q=0.8,image/png,*/*;q=0.5"));
    request.setHttpHeaderField(QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream"));
    request.setHttpHeaderField(QStringLiteral("Content-Length"), QString::number(packed.size()));
    request.setHttpHeaderField(QStringLiteral("Connection"), QStringLiteral("close"));
    request.setHttpBody(packed);
    releaseTransaction();
    m_transaction = createTransaction(request, this);
    if (!m_transaction)
        return false;
    m_body.clear();
    // Set before start, because the initial limit of 0 would reject the first bytes.
    m_limit = serverReplyLimit();
    if (m_transaction->start() != 0) {
        releaseTransaction();
        return false;
    }
    return true;
}

void CoreSafeTransaction::cancel()
{
    // Released, not only cancelled: nothing of the exchange reaches the client.
    releaseTransaction();
    m_body.clear();
}

void CoreSafeTransaction::didReceiveData(const char* bytes, int32_t length, int32_t)
{
    if (!m_transaction || length <= 0)
        return;
    // The 64-bit sum cannot wrap; a body of exactly m_limit bytes is still accepted.
    if (m_body.size() + int64_t(length) > m_limit) {
        releaseTransaction();
        m_body.clear();
        fail();
        return;
    }
    m_body.append(bytes, length);
}

void CoreSafeTransaction::didFinishLoading()
{
    if (!m_transaction)
        return;
    releaseTransaction();
    // The body moves to a local, so a client that sends again from its callback starts with clean
    // members.
    const QByteArray body = std::move(m_body);
    m_body.clear();
    deliver(body);
}

void CoreSafeTransaction::didFail(const ResourceError& error)
{
    if (!m_transaction)
        return;
    releaseTransaction();
    m_body.clear();
    if (m_client)
        m_client->onFailure(error);
}
