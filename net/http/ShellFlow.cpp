/*
 * Counts the reply bytes waiting in events and restarts a paused reader. The two threads meet only
 * in atomics: FlowCredit adds and returns bytes, backedUp marks the pause.
 */
#include "net/http/ShellFlow.h"
#include "foundation/thread/EngineCommandQueue.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "net/http/HttpEngineCommands.h"

bool ShellFlow::backedUp()
{
    // Marked first: a release that sees the mark will wake the reader.
    held.store(true);
    if (queued.load() > limit)
        return true;
    held.exchange(false);
    return false;
}

void ShellFlow::release(int64_t bytes)
{
    // With 5 MB queued, freeing 2 MB gets below the limit; the exchange lets just one release send
    // the wake-up.
    if (queued.fetch_sub(bytes) - bytes > limit || !held.exchange(false))
        return;
    WebCoreWorkerThread* engine = EngineCommandQueue::engineThread();
    const int32_t transaction = id.load();
    if (engine && transaction != -1)
        engine->performOnThread([transaction] { resumeShellTransaction(transaction); });
}

void FlowCredit::take(std::shared_ptr<ShellFlow> f, int64_t n)
{
    if (flow)
        flow->release(bytes);
    flow = std::move(f);
    bytes = n;
    if (flow)
        flow->queued.fetch_add(bytes);
}

FlowCredit::~FlowCredit()
{
    if (flow)
        flow->release(bytes);
}
