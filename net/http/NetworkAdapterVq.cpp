/*
 * Lets main-thread code run HTTP exchanges on the engine thread: start and cancel travel there as
 * engine commands, and events come back as shell commands to handle(). m_transactions maps an id
 * to its wrapper and decides whether an event may still be delivered. m_starting and m_held cover
 * the time in which startTransaction has sent its command but has no id yet; drainHeld() delivers
 * what gathered meanwhile. The containers have no lock, so they must be used on the main thread
 * only.
 */
#include "net/http/NetworkAdapterVq.h"
#include "foundation/thread/EngineCommandQueue.h"
#include "foundation/thread/ShellCommand.h"
#include "foundation/thread/ShellThread.h"
#include "net/http/HttpEngineCommands.h"
#include "net/http/NetworkTransWrapper.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "net/transaction/BaseTransaction.h"
#include "platform/core/RunLoop.h"
#include "platform/core/ThreadChecks.h"

NetworkAdapterVq& NetworkAdapterVq::instance()
{
    static NetworkAdapterVq* adapter = new NetworkAdapterVq; // lives to process exit
    return *adapter;
}

NetworkAdapterVq::NetworkAdapterVq()
{
    ShellThread::instance().registerHandler(this);
}

void NetworkAdapterVq::registerCommands()
{
    registerHttpEngineCommands();
}

int32_t NetworkAdapterVq::startTransaction(VqNet::CHttpRequest* request, VqNet::IHttpTransListener* listener, int32_t reserved, bool addDefaults)
{
    if (!request)
        return -1;
    auto* wrapper = new NetworkTransWrapper(this, listener);
    HttpStartPayload payload;
    payload.request = request;
    payload.listener = wrapper;
    payload.reserved = reserved;
    payload.addDefaults = addDefaults ? 1 : 0;
    auto* command = new EngineCommand;
    command->type = httpStartCommand;
    // The payload lives on this stack frame and is only lent. That works because sendSync waits,
    // and it is also how the result gets back here.
    command->payload = Payload::borrow(payload);
    m_starting.insert(wrapper);
    const bool sent = EngineCommandQueue::instance().sendSync(command);
    m_starting.remove(wrapper);
    const int32_t id = sent ? payload.result : -1;
    if (id == -1) {
        delete wrapper;
        return -1;
    }
    m_transactions.insert(id, wrapper);
    // The drain is posted, not run here, so the caller has its id before the first event arrives.
    // m_drainPosted keeps a second start from posting another drain.
    if (!m_held.isEmpty() && !m_drainPosted) {
        m_drainPosted = true;
        platform::RunLoop::main().post([this] { drainHeld(); });
    }
    return id;
}

namespace {
bool engineRuns()
{
    const WebCoreWorkerThread* engine = EngineCommandQueue::engineThread();
    return engine && !engine->isStopped();
}
} // namespace

int32_t NetworkAdapterVq::postTransaction(VqNet::CHttpRequest* request, VqNet::IHttpTransListener* listener, bool addDefaults, int32_t after)
{
    if (!request || !engineRuns())
        return -1;
    auto* wrapper = new NetworkTransWrapper(this, listener);
    wrapper->posted = true;
    const int32_t id = BaseTransaction::nextId();
    HttpStartPayload payload;
    payload.ownedRequest = std::make_unique<VqNet::CHttpRequest>(*request);
    // Stays valid when the payload is moved below, because the move hands on the same heap object.
    payload.request = payload.ownedRequest.get();
    payload.listener = wrapper;
    payload.addDefaults = addDefaults ? 1 : 0;
    payload.id = id;
    payload.after = after;
    auto* command = new EngineCommand;
    command->type = httpStartCommand;
    command->payload = Payload::of(std::move(payload));
    // Registered before the post, so an event cannot come ahead of its id and m_starting is not
    // needed on this path.
    m_transactions.insert(id, wrapper);
    EngineCommandQueue::instance().post(command);
    return id;
}

void NetworkAdapterVq::releaseTransaction(int32_t id)
{
    // Taken out first, so isCurrent refuses events that are already queued for the main thread.
    NetworkTransWrapper* wrapper = m_transactions.take(id);
    if (!wrapper)
        return;
    if (!engineRuns()) {
        delete wrapper; // nothing runs a transaction any more
        return;
    }
    HttpCancelPayload payload;
    payload.id = id;
    // The wrapper travels with the command because the engine thread may still call it until the
    // cancel has run there.
    payload.wrapper.reset(wrapper);
    auto* command = new EngineCommand;
    command->type = httpCancelCommand;
    command->payload = Payload::of(std::move(payload));
    EngineCommandQueue::instance().post(command);
}

void NetworkAdapterVq::cancelTransaction(int32_t id)
{
    NetworkTransWrapper* wrapper = m_transactions.value(id);
    if (!wrapper)
        return;
    // A posted start may still be on its way: only a post behind it finds it.
    if (wrapper->posted) {
        releaseTransaction(id);
        return;
    }
    // Removed before the wait, so events that turn up during sendSync or after it are no longer
    // delivered.
    m_transactions.remove(id);
    HttpCancelPayload payload;
    payload.id = id;
    auto* command = new EngineCommand;
    command->type = httpCancelCommand;
    command->payload = Payload::borrow(payload);
    // Once this returns the transaction is deleted (or the engine thread is
    // gone), so nothing calls the wrapper any more.
    EngineCommandQueue::instance().sendSync(command);
    delete wrapper;
}

bool NetworkAdapterVq::isListenerActive(VqNet::IHttpTransListener* listener) const
{
    for (const NetworkTransWrapper* wrapper : m_transactions) {
        if (wrapper->listener() == listener)
            return true;
    }
    return false;
}

int64_t NetworkAdapterVq::queuedBytes(int32_t id) const
{
    const NetworkTransWrapper* wrapper = m_transactions.value(id);
    return wrapper ? wrapper->queuedBytes() : 0;
}

bool NetworkAdapterVq::isCurrent(const HttpEvent& event) const
{
    const auto it = m_transactions.constFind(event.id);
    // Compares the wrapper pointer without following it, since the wrapper of a late event may
    // already be deleted.
    return it != m_transactions.constEnd() && it.value() == event.wrapper;
}

bool NetworkAdapterVq::handle(ShellCommand* command)
{
    platform::assertMainThread();
    if (command->type < HttpEvent::Response || command->type > HttpEvent::Error)
        return true;
    auto* carried = command->payloadAs<std::unique_ptr<HttpEvent>>();
    if (!carried || !*carried)
        return true;
    // Takes ownership from the command: the event is deleted below, or by drainHeld if it is held.
    HttpEvent* event = carried->release();
    // Hold events of a start still in progress, and everything behind them.
    if (m_starting.contains(event->wrapper) || !m_held.isEmpty()) {
        m_held.append(event);
        return true;
    }
    deliver(*event);
    delete event;
    return true;
}

void NetworkAdapterVq::drainHeld()
{
    m_drainPosted = false;
    // The list is read afresh each round, because a delivery can start or cancel transactions and
    // more events may be held meanwhile.
    while (!m_held.isEmpty()) {
        if (m_starting.contains(m_held.first()->wrapper))
            return; // a start inside a delivery: its own drain follows
        // Taken off the list before delivery, so a drain that runs inside the listener's call
        // cannot deliver it again.
        HttpEvent* event = m_held.takeFirst();
        deliver(*event);
        delete event;
    }
}

void NetworkAdapterVq::deliver(const HttpEvent& event)
{
    // Checked at delivery, not on arrival: an event held before its transaction was cancelled is
    // dropped here.
    if (!event.listener || !isCurrent(event))
        return;
    switch (event.type) {
    case HttpEvent::Response:
        event.listener->onResponse(0, event.response.get());
        break;
    case HttpEvent::Progress:
        event.listener->onProgress(event.id, event.length);
        break;
    case HttpEvent::Data:
        event.listener->onData(0, event.bytes.constData(), event.length);
        break;
    case HttpEvent::Finished:
        event.listener->onFinished(0);
        break;
    case HttpEvent::Error:
        // For an error, bytes carries the message text; for Data it is the body piece.
        event.listener->onError(0, event.code, event.bytes.constData());
        break;
    }
}
