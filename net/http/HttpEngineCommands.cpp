#include "net/http/HttpEngineCommands.h"
#include "foundation/settings/CSettingManager.h"
#include "foundation/thread/EngineCommandTable.h"
#include "net/http/HttpHooks.h"
#include "net/http/HttpTransaction.h"
#include "net/http/NetworkTransWrapper.h"
#include <QHash>

namespace {

// Shell-road transactions by id; engine thread only. Ids are counters, so the
// main thread never holds an engine-side pointer.
QHash<int32_t, VqNet::HttpTransaction*>& liveTransactions()
{
    static QHash<int32_t, VqNet::HttpTransaction*> table;
    return table;
}

// Transactions waiting for another to end, by the one they wait for.
QHash<int32_t, int32_t>& successors()
{
    static QHash<int32_t, int32_t> table;
    return table;
}

void startSuccessorOf(int32_t ended)
{
    const int32_t next = successors().take(ended);
    if (VqNet::HttpTransaction* transaction = next ? liveTransactions().value(next) : nullptr)
        transaction->start();
}

int runStart(EngineCommand& command)
{
    auto* payload = command.payloadAs<HttpStartPayload>();
    if (!payload->request || !payload->listener) {
        payload->result = -1;
        return 1;
    }
    VqNet::CHttpRequest& request = *payload->request;
    if (payload->addDefaults) {
        if (CSettingManager* settings = CSettingManager::existingInstance())
            request.setHeader(QStringLiteral("User-Agent"), settings->userAgent());
        if (VqNet::cookieStoreExists()) {
            // One character per stored byte: the transaction sends them as they are.
            const QByteArray cookie = VqNet::cookieHeaderForUrl(QUrl(request.url));
            if (!cookie.isEmpty())
                request.setHeader(QStringLiteral("Cookie"), QString::fromLatin1(cookie));
        }
    }
    auto* transaction = new VqNet::HttpTransaction(request, payload->listener, payload->id);
    // The wrapper knows its id before the first event can exist.
    payload->listener->bind(transaction->id());
    liveTransactions().insert(transaction->id(), transaction);
    payload->result = transaction->id();
    VqNet::HttpTransaction* before = payload->after > 0 ? liveTransactions().value(payload->after) : nullptr;
    if (before && !before->hasEnded() && !successors().contains(payload->after)) {
        const int32_t after = payload->after;
        successors().insert(after, transaction->id());
        before->whenEnded([after] { startSuccessorOf(after); });
        return 1;
    }
    transaction->start();
    return 1;
}

int runCancel(EngineCommand& command)
{
    const int32_t id = command.payloadAs<HttpCancelPayload>()->id;
    if (VqNet::HttpTransaction* transaction = liveTransactions().take(id))
        delete transaction;
    // Gone before its end: what waited for it goes now (a waiter that was
    // itself cancelled is no longer live and stays unstarted).
    startSuccessorOf(id);
    return 1;
}

const EngineCommandEntry startEntry { "shell HTTP start", false, true, runStart };
const EngineCommandEntry cancelEntry { "shell HTTP cancel", false, true, runCancel };

} // namespace

void registerHttpEngineCommands()
{
    EngineCommandTable::registerType(httpStartCommand, &startEntry);
    EngineCommandTable::registerType(httpCancelCommand, &cancelEntry);
}

void resumeShellTransaction(int32_t id)
{
    if (VqNet::HttpTransaction* transaction = liveTransactions().value(id))
        transaction->resumeReading();
}

int liveShellTransactions()
{
    return liveTransactions().size();
}
