/*
 * Hands command records to the engine thread and runs them there. start() publishes the thread and
 * sends the first command, whose handler sets up the main-thread port and runs the registered
 * start steps. The send methods pass records to that thread, or delete them while none is set. On
 * the engine thread, dispatch() looks the type up in EngineCommandTable, checks what the entry
 * requires and calls it.
 */
#include "foundation/thread/EngineCommandQueue.h"

#include "foundation/thread/EngineCommandIds.h"
#include "foundation/thread/EngineCommandTable.h"
#include "foundation/thread/MainThreadPort.h"
#include "foundation/thread/ThreadTimers.h"
#include "foundation/thread/WebCoreWorkerThread.h"

#include <QTextCodec>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

std::atomic<WebCoreWorkerThread*> s_engineThread { nullptr };

struct StartSteps {
    std::mutex mutex;
    std::vector<void (*)()> steps;
};

StartSteps& startSteps()
{
    // Never deleted, so the list stays usable while other statics are destroyed at exit.
    static StartSteps* s = new StartSteps;
    return *s;
}

StartSteps& shutdownSteps()
{
    static StartSteps* s = new StartSteps;
    return *s;
}

int runEngineStart(EngineCommand&)
{
    // The engine thread becomes the page engine's main thread.
    WebCoreWorkerThread* thread = s_engineThread.load();
    initializeMainThreadPort([thread](std::function<void()> call) { thread->performOnThread(std::move(call)); });
    // Warms the codec registry.
    QTextCodec::codecForName("UTF-8");
    // The list is copied under the lock and run without it, so a step may itself call addStartStep
    // without deadlocking; a step added that way misses this run.
    std::vector<void (*)()> steps;
    {
        std::lock_guard<std::mutex> lock(startSteps().mutex);
        steps = startSteps().steps;
    }
    for (auto step : steps)
        step();
    return 1;
}

// Asks for neither window nor payload, because start() sends a record that has neither.
const EngineCommandEntry engineStartEntry { "engineStart", false, false, runEngineStart };

// An undeliverable record goes with what it owns.
void dropRecord(EngineCommand* record)
{
    delete record;
}

} // namespace

EngineCommandQueue::EngineCommandQueue()
{
    // An entry registered earlier for this type is kept.
    if (!EngineCommandTable::entry(ecmd::EngineStart))
        EngineCommandTable::registerType(ecmd::EngineStart, &engineStartEntry);
    // The lambda fetches the queue when it runs; calling instance() directly in this constructor
    // would re-enter the initialisation of the static it is building.
    ThreadTimers::setCriticalPassHook([] { EngineCommandQueue::instance().runCriticalCommands(); });
}

EngineCommandQueue& EngineCommandQueue::instance()
{
    static EngineCommandQueue* queue = new EngineCommandQueue; // used by every thread to the end
    return *queue;
}

WebCoreWorkerThread* EngineCommandQueue::engineThread()
{
    return s_engineThread.load();
}

void EngineCommandQueue::addStartStep(void (*step)())
{
    std::lock_guard<std::mutex> lock(startSteps().mutex);
    startSteps().steps.push_back(step);
}

void EngineCommandQueue::addShutdownStep(void (*step)())
{
    std::lock_guard<std::mutex> lock(shutdownSteps().mutex);
    shutdownSteps().steps.push_back(step);
}

void EngineCommandQueue::runShutdownSteps()
{
    std::vector<void (*)()> steps;
    {
        std::lock_guard<std::mutex> lock(shutdownSteps().mutex);
        steps = shutdownSteps().steps;
    }
    for (auto step : steps)
        step();
}

void EngineCommandQueue::post(EngineCommand* record)
{
    if (WebCoreWorkerThread* thread = engineThread())
        thread->sendCommand(record);
    else
        dropRecord(record);
}

bool EngineCommandQueue::sendSync(EngineCommand* record)
{
    // Set before the hand-over, since the engine thread may read the record as soon as it has it.
    record->sync = 1;
    WebCoreWorkerThread* thread = engineThread();
    if (!thread) {
        dropRecord(record);
        return false;
    }
    return thread->sendSyncCommand(record);
}

bool EngineCommandQueue::sendSyncFor(EngineCommand* record, double seconds)
{
    record->sync = 1;
    WebCoreWorkerThread* thread = engineThread();
    if (!thread) {
        dropRecord(record);
        return false;
    }
    return thread->sendSyncCommandFor(record, seconds);
}

void EngineCommandQueue::sendSyncCritical(EngineCommand* record)
{
    if (WebCoreWorkerThread* thread = engineThread())
        thread->sendSyncCriticalCommand(record);
    else
        dropRecord(record);
}

void EngineCommandQueue::start(WebCoreWorkerThread* thread)
{
    // Stored first: sendSync reads this pointer and would delete the record if it were still null,
    // and the start handler loads it too.
    s_engineThread.store(thread);
    auto* record = new EngineCommand;
    record->type = ecmd::EngineStart;
    sendSync(record);
}

// Each return path frees the payload but does not delete the record itself, which stays with the
// caller.
int EngineCommandQueue::dispatch(EngineCommand* record)
{
    // What the record owns is freed here on the engine thread, run or not.
    if (record->window && !EngineCommandTable::isLiveWindow(record->window)) {
        record->payload.reset(); // the window is gone: nothing runs
        return 0;
    }
    const EngineCommandEntry* entry = EngineCommandTable::entry(record->type);
    // A record whose type was never set ends here: entry() gives null for 117, so nothing runs and
    // the result is 1.
    if (!entry || !entry->run) {
        record->payload.reset();
        return 1;
    }
    // Checked centrally, so a handler may use the window or payload its entry asks for without a
    // null test.
    if ((entry->needsWindow && !record->window) || (entry->needsPayload && !record->payload)) {
        record->payload.reset();
        return 1;
    }
    int result = entry->run(*record);
    record->payload.reset();
    return result;
}

void EngineCommandQueue::runCriticalCommands()
{
    clearFinished();
}

void EngineCommandQueue::clearFinished()
{
}
