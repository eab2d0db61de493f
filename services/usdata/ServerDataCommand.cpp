/*
 * Carries server data from the main thread to the engine thread and hands it to the receiver
 * registered there. Messages travel as command payloads run by runServerData, local pages as a
 * posted call. Both look up s_receiver only when they run, so a receiver registered after the
 * posting still gets the item.
 */
#include "services/usdata/ServerDataCommand.h"
#include "foundation/thread/EngineCommandQueue.h"
#include "foundation/thread/EngineCommandTable.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "services/proto/ResourceMessages.h"

namespace {

struct ServerDataPayload {
    int kind = 0;
    QString name;
    std::unique_ptr<Message> message;
};

IServerDataReceiver* s_receiver = nullptr; // engine thread only

int runServerData(EngineCommand& command)
{
    auto* payload = command.payloadAs<ServerDataPayload>();
    if (s_receiver)
        s_receiver->dispatchServerData(payload->kind, payload->name, std::move(payload->message));
    return 1;
}

const EngineCommandEntry serverDataEntry {
    "server data", false, true, runServerData };

} // namespace

void setServerDataReceiver(IServerDataReceiver* receiver)
{
    s_receiver = receiver;
}

IServerDataReceiver* serverDataReceiver()
{
    return s_receiver;
}

void registerServiceEngineCommands()
{
    EngineCommandTable::registerType(serverDataCommandType, &serverDataEntry);
}

void postServerDataToEngine(int kind, const QString& name, std::unique_ptr<Message> message)
{
    auto* record = new EngineCommand;
    record->type = serverDataCommandType;
    record->payload = Payload::of(ServerDataPayload { kind, name, std::move(message) });
    EngineCommandQueue::instance().post(record);
}

void postLocalPageToEngine(const QString& key, std::unique_ptr<Xhtml2> page)
{
    WebCoreWorkerThread* engine = EngineCommandQueue::engineThread();
    // With no engine thread to take it, the page is freed here.
    if (!engine || !page)
        return;
    // The lambda may be copied on its way, which a unique_ptr capture would forbid; the last copy
    // frees the page.
    std::shared_ptr<const Xhtml2> shared(std::move(page));
    engine->performOnThread([key, shared] {
        if (s_receiver)
            s_receiver->cacheLocalPage(key, *shared);
    });
}
