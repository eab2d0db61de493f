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
    transaction->start();
    payload->result = transaction->id();
    return 1;
}

int runCancel(EngineCommand& command)
{
    const int32_t id = command.payloadAs<HttpCancelPayload>()->id;
    if (VqNet::HttpTransaction* transaction = liveTransactions().take(id))
        delete transaction;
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
