#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

// How much of one shell-road reply waits for the main thread. The engine
// thread stops reading the reply while more than `limit` bytes wait; the main
// thread, as it frees delivered data, asks the engine thread to read again.
struct ShellFlow {
    static constexpr int64_t limit = 4 * 1024 * 1024;

    std::atomic<int64_t> queued { 0 };
    std::atomic<bool> held { false };
    std::atomic<int32_t> id { -1 };

    // Engine thread, after posting data: true when reading should pause.
    bool backedUp();
    // Main thread, once data left the queue.
    void release(int64_t bytes);
};

// The bytes of one data event while it waits; released when it goes.
struct FlowCredit {
    std::shared_ptr<ShellFlow> flow;
    int64_t bytes = 0;

    FlowCredit() = default;
    // Counts the bytes into the flow until the credit goes.
    void take(std::shared_ptr<ShellFlow> f, int64_t n);
    FlowCredit(const FlowCredit&) = delete;
    FlowCredit& operator=(const FlowCredit&) = delete;
    ~FlowCredit();
};
