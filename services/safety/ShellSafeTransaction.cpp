/*
 * Sends a packed safety message as a POST through a reusable ServerHandler and hands the outcome
 * to the client. The url and body travel in the shared request record, which must exist before the
 * handler is built, because the handler's constructor takes its redirect base from it.
 */
#include "services/safety/ShellSafeTransaction.h"

#include "services/envelope/MessagePacker.h"
#include "services/proto/SafeMessages.h"
#include "services/safety/SafeTransactionClient.h"
#include "services/server/ServerHandler.h"

ShellSafeTransaction::ShellSafeTransaction(SafeTransactionClient* client)
    : SafeTransaction(client)
{
}

ShellSafeTransaction::~ShellSafeTransaction()
{
    if (m_handler)
        m_handler->cancel();
    m_handler.reset();
    m_serverRequest.reset();
}

bool ShellSafeTransaction::send(const VqSafeRequest& message)
{
    if (!m_serverRequest)
        m_serverRequest = std::make_unique<ServerRequest>();
    QByteArray packed;
    // Packing comes before the cancel, so a message that cannot be packed leaves a running
    // exchange untouched.
    if (!MessagePacker::packSafeMessage(message, message.kindCode(), packed))
        return false;
    // A running exchange is abandoned for the new message, as on the engine road.
    if (m_handler)
        m_handler->cancel();
    m_serverRequest->url = message.serverAddress;
    m_serverRequest->body = packed;
    if (!m_handler)
        m_handler = std::make_unique<ServerHandler>(this);
    // Without the cancel above, a busy handler would answer true here and not send the new body.
    return m_handler->sendRequest();
}

void ShellSafeTransaction::cancel()
{
    if (m_handler)
        m_handler->cancel();
}

void ShellSafeTransaction::onResponse(const QByteArray& body)
{
    deliver(body);
}

void ShellSafeTransaction::onError(const ResourceError& error)
{
    if (m_client)
        m_client->onFailure(error);
}
