#include "foundation/thread/EngineCommandQueue.h"
#include "foundation/thread/EngineCommandTable.h"
#include "foundation/thread/WebCoreWorkerThread.h"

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
const EngineCommandEntry countEntry { "bench count", false, false, PayloadRule::Value, countRun, nullptr };

EngineCommandQueue& startedQueue()
{
    static EngineCommandQueue& queue = [] () -> EngineCommandQueue& {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        EngineCommandTable::registerType(2, &countEntry);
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

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    WebCoreWorkerThread::globalWebCoreThread()->stop();
    return 0;
}
