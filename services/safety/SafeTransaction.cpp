/*
 * Picks the transport by calling thread and turns a finished body into one client call, either a
 * parsed response or a failure.
 */
#include "services/safety/SafeTransaction.h"

#include "foundation/thread/MainThreadPort.h"
#include "net/transaction/ResourceError.h"
#include "services/envelope/MessagePacker.h"
#include "services/proto/SafeMessages.h"
#include "services/safety/CoreSafeTransaction.h"
#include "services/safety/SafeTransactionClient.h"
#include "services/safety/ShellSafeTransaction.h"

std::unique_ptr<SafeTransaction> SafeTransaction::create(SafeTransactionClient* client)
{
    if (isEngineMainThread())
        return std::make_unique<CoreSafeTransaction>(client);
    return std::make_unique<ShellSafeTransaction>(client);
}

void SafeTransaction::deliver(const QByteArray& body)
{
    if (!m_client)
        return;
    VqSafeMessage* message = m_client->responseMessage();
    // The client owns the target message, whose own kind code goes to the unpacker, 141 for a
    // URLSafeResponse. It is filled before onResponse runs; a null message counts as a failure.
    if (message && MessagePacker::unpackSafeMessage(body, message->kindCode(), *message))
        m_client->onResponse();
    else
        fail();
}

void SafeTransaction::fail()
{
    if (m_client)
        m_client->onFailure(ResourceError(QStringLiteral("SafeTransaction"), -1, QString(), QStringLiteral("Reply not readable")));
}
