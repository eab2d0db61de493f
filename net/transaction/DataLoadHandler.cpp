/*
 * Load events go to the handle's client, which is looked up again for each call, so a client
 * cleared in the middle of a load just stops receiving them. start() picks the transaction, and
 * transactionGone() drops the pointer so that neither the destructor nor cancelTransaction()
 * touches it afterwards. Starting and cancelling assert the engine thread.
 */
#include "net/transaction/DataLoadHandler.h"
#include "net/transaction/BaseTransaction.h"
#include "net/transaction/ErrorTransaction.h"
#include "net/transaction/IFirstLayoutWait.h"
#include "net/transaction/ResourceHandle.h"
#include "net/transaction/TransactionFactory.h"
#include "platform/core/ThreadChecks.h"

DataLoadHandler::DataLoadHandler(ResourceHandle* handle)
    : m_handle(handle)
{
}

DataLoadHandler::~DataLoadHandler()
{
    if (m_transaction) {
        m_transaction->release();
        m_transaction = nullptr;
    }
}

int DataLoadHandler::start()
{
    platform::assertEngineThread();
    // A refused handle still gets a transaction, so the refusal reaches the client as an ordinary
    // didFail event and not through the return value.
    if (m_handle->isRefused())
        m_transaction = new ErrorTransaction(m_handle->firstRequest(), this);
    else
        m_transaction = createTransaction(m_handle->firstRequest(), this);
    if (!m_transaction)
        return 1;
    m_transaction->start();
    return 0;
}

void DataLoadHandler::cancelTransaction()
{
    platform::assertEngineThread();
    // Cancelling keeps the pointer: the reference is given up in the destructor, unless
    // transactionGone() clears it first.
    if (m_transaction)
        m_transaction->cancel();
}

void DataLoadHandler::willSendRequest(ResourceRequest& newRequest, const ResourceResponse& redirectResponse)
{
    if (ResourceHandleClient* client = m_handle->client())
        client->willSendRequest(m_handle, newRequest, redirectResponse);
}

void DataLoadHandler::didReceiveResponse(const ResourceResponse& response)
{
    if (ResourceHandleClient* client = m_handle->client())
        client->didReceiveResponse(m_handle, response);
}

void DataLoadHandler::didReceiveData(const char* bytes, int32_t length, int32_t receivedLength)
{
    if (ResourceHandleClient* client = m_handle->client())
        client->didReceiveData(m_handle, bytes, length, receivedLength);
}

void DataLoadHandler::didReceiveDataLength(int32_t length)
{
    if (ResourceHandleClient* client = m_handle->client())
        client->didReceiveDataLength(m_handle, length);
}

void DataLoadHandler::didFinishLoading()
{
    if (ResourceHandleClient* client = m_handle->client())
        client->didFinishLoading(m_handle, 0.0);
}

void DataLoadHandler::didFail(const ResourceError& error)
{
    if (ResourceHandleClient* client = m_handle->client())
        client->didFail(m_handle, error);
}

void DataLoadHandler::didReportProgress(int32_t, int32_t, int32_t, int32_t, int32_t)
{
}

void DataLoadHandler::transactionGone()
{
    m_transaction = nullptr;
}

bool DataLoadHandler::holdsDelivery(std::function<void()> goOn)
{
    IFirstLayoutWait* wait = IFirstLayoutWait::current();
    // With no wait object, or once the frame is destroyed, this is false and goOn is dropped
    // uncalled, so the transaction must carry on by itself.
    return wait && m_frame && wait->holdUntilFirstLayout(m_frame.data(), std::move(goOn));
}
