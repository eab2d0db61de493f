/*
 * Turns the callbacks of a transaction into HttpEvent objects and posts each to the shell thread
 * as a ShellCommand handled by the adapter. A callback without a listener does nothing; otherwise
 * it makes an event, fills it and gives it up to post. Data events also count their bytes into the
 * shared flow, which is how isBackedUp learns that the reader should pause.
 */
#include "net/http/NetworkTransWrapper.h"
#include "foundation/thread/ShellCommand.h"
#include "foundation/thread/ShellThread.h"
#include "net/http/NetworkAdapterVq.h"
#include <new>

NetworkTransWrapper::NetworkTransWrapper(NetworkAdapterVq* adapter, VqNet::IHttpTransListener* listener)
    : m_adapter(adapter)
    , m_listener(listener)
{
}

void NetworkTransWrapper::bind(int32_t id)
{
    m_id = id;
    // Lets a release on the other side name the transaction to resume; while the id is -1 it wakes
    // nobody.
    m_flow->id = id;
}

HttpEvent* NetworkTransWrapper::makeEvent(HttpEvent::Type type) const
{
    // Null when memory is short: callers test it before filling, and post accepts it.
    return new (std::nothrow) HttpEvent { type, m_listener, m_id, this, nullptr, {}, 0, 0, {} };
}

void NetworkTransWrapper::post(HttpEvent* event)
{
    if (!event)
        return; // out of memory: the event is dropped
    auto* record = new ShellCommand;
    record->type = event->type;
    record->handler = m_adapter;
    // The payload owns the event from here on.
    record->payload = Payload::of(std::unique_ptr<HttpEvent>(event));
    ShellThread::instance().post(record);
}

void NetworkTransWrapper::onProgress(int32_t transaction, int32_t length)
{
    if (!m_listener || transaction == 0 || length == 0)
        return;
    HttpEvent* event = makeEvent(HttpEvent::Progress);
    if (event)
        event->length = length;
    post(event);
}

void NetworkTransWrapper::onResponse(int32_t, const VqNet::CHttpResponse* response)
{
    // The transaction has stored the response's cookies, under the address
    // that answered.
    if (!m_listener)
        return;
    HttpEvent* event = makeEvent(HttpEvent::Response);
    if (event && response)
        event->response = std::make_unique<VqNet::CHttpResponse>(*response);
    post(event);
}

void NetworkTransWrapper::onData(int32_t transaction, const char* bytes, int32_t length)
{
    // A negative size would make QByteArray measure the bytes as a zero-terminated string.
    onDataBytes(transaction, QByteArray(bytes, length > 0 ? length : 0));
}

void NetworkTransWrapper::onDataBytes(int32_t, const QByteArray& bytes)
{
    if (!m_listener)
        return;
    HttpEvent* event = makeEvent(HttpEvent::Data);
    if (event) {
        event->bytes = bytes; // shared, not copied: the connection made it for this piece
        event->length = int32_t(bytes.size());
        // Counted before the post, since the event may be freed on the other thread right after
        // it.
        event->credit.take(m_flow, event->bytes.size());
    }
    post(event);
}

void NetworkTransWrapper::onFinished(int32_t)
{
    if (m_listener)
        post(makeEvent(HttpEvent::Finished));
}

void NetworkTransWrapper::onError(int32_t, int32_t code, const char* text)
{
    if (!m_listener)
        return;
    HttpEvent* event = makeEvent(HttpEvent::Error);
    if (event) {
        event->bytes = QByteArray(text ? text : ""); // keeps its terminating 0
        event->code = code;
    }
    post(event);
}
