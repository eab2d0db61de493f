#include "foundation/thread/EngineCommandIds.h"
#include "foundation/thread/EngineCommandQueue.h"
#include "foundation/thread/EngineCommandTable.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "port/window/EngineWindowProxy.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

std::atomic<long> s_runs { 0 };

int countRun(EngineCommand&)
{
    s_runs.fetch_add(1, std::memory_order_relaxed);
    return 1;
}

// A command type that only counts, so the numbers are the queue's own cost.
const EngineCommandEntry countEntry { "bench count", false, false, countRun };

EngineCommandQueue& startedQueue()
{
    static EngineCommandQueue& queue = [] () -> EngineCommandQueue& {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        EngineCommandTable::registerType(2, &countEntry);
        // The proxy's back command counts too, so its posts are measured
        // beside the queue's own.
        EngineCommandTable::registerType(ecmd::GoBack, &countEntry);
        WebCoreWorkerThread::globalWebCoreThread();
        return EngineCommandQueue::instance();
    }();
    return queue;
}

EngineCommand* countCommand()
{
    auto* record = new EngineCommand;
    record->type = 2;
    return record;
}

// Main thread to engine thread and back, waiting re-entrantly.
void BM_SyncRoundTrip(benchmark::State& state)
{
    EngineCommandQueue& queue = startedQueue();
    for (auto _ : state)
        benchmark::DoNotOptimize(queue.sendSync(countCommand()));
}
BENCHMARK(BM_SyncRoundTrip)->UseRealTime();

// Fire-and-forget: the sender's cost; the engine drains the posts afterwards.
void BM_FireAndForgetPost(benchmark::State& state)
{
    EngineCommandQueue& queue = startedQueue();
    long before = s_runs.load();
    for (auto _ : state)
        queue.post(countCommand());
    // After the timed loop: let the engine drain before the next run.
    while (s_runs.load() - before < long(state.iterations()))
        std::this_thread::yield();
}
BENCHMARK(BM_FireAndForgetPost)->UseRealTime();

// The same post as a typed call of the engine-window proxy (no window: the
// counting entry needs none).
void BM_ProxyPost(benchmark::State& state)
{
    startedQueue();
    EngineWindowProxy proxy;
    long before = s_runs.load();
    for (auto _ : state)
        proxy.goBack();
    while (s_runs.load() - before < long(state.iterations()))
        std::this_thread::yield();
}
BENCHMARK(BM_ProxyPost)->UseRealTime();

// A typed post, then the round trip that waits for it: what a tab's back
// button costs until the engine has run it.
void BM_ProxyPostAndRoundTrip(benchmark::State& state)
{
    EngineCommandQueue& queue = startedQueue();
    EngineWindowProxy proxy;
    for (auto _ : state) {
        proxy.goBack();
        benchmark::DoNotOptimize(queue.sendSync(countCommand()));
    }
}
BENCHMARK(BM_ProxyPostAndRoundTrip)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    WebCoreWorkerThread::globalWebCoreThread()->stop();
    return 0;
}
