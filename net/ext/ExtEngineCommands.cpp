/*
 * Connects two engine commands to their work: one empties the plug-in data cache, the other passes
 * the shell's answer, with its transaction id, to the ext transaction queue.
 */
#include "net/ext/ExtEngineCommands.h"
#include "foundation/thread/EngineCommandTable.h"
#include "net/ext/ExtTransactionQueue.h"
#include "net/ext/PluginDataCache.h"

namespace {
int runClearPluginData(EngineCommand&)
{
    PluginDataCache::instance().clear();
    return 1;
}

int runExtAnswer(EngineCommand& command)
{
    const auto* answer = command.payloadAs<ExtAnswerPayload>();
    ExtTransactionQueue::instance().complete(answer->data, answer->location, answer->code, answer->id);
    return 1;
}

// The table receives the addresses of these entries, so they need static lifetime.
const EngineCommandEntry clearPluginDataEntry { "clearPluginData", false, false, runClearPluginData };
const EngineCommandEntry extAnswerEntry { "completeExtRequest", false, true, runExtAnswer };
}

void registerExtEngineCommands()
{
    EngineCommandTable::registerType(kClearPluginDataCommand, &clearPluginDataEntry);
    EngineCommandTable::registerType(kExtAnswerCommand, &extAnswerEntry);
}
