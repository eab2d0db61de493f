#pragma once
#include "foundation/thread/EngineCommand.h"

#include <cstdint>

class WebCoreWorkerThread;

// The senders' side of the engine thread, and its dispatcher.
//
// A sender allocates an EngineCommand with new, sets window, type and what it carries,
// and calls one of the sends; it never touches the record afterwards. Sent on
// the engine thread itself, every send runs the command inline.
//  - post: fire-and-forget. Types 5, 6, 7 and 11 set core flag 4 until they run.
//  - sendSync: sets sync = 1 and waits; true when the command ran. Threads with
//    a re-entry helper (main thread, ReentryThreads) wait re-entrantly and keep
//    serving their inbox. A helper-less thread tries the core lock instead; if
//    another helper-less sender holds it, the send is cancelled with a log
//    line and answers false.
//  - sendSyncCritical: like sendSync but a helper-less sender blocks on the
//    core lock and the command always runs; the caller sets sync itself.
// Before the engine thread exists a send frees the record with what it owns;
// sendSync then answers false. A synchronous sender that reads an answer
// lends its record (Payload::borrow) and keeps it.
class EngineCommandQueue {
public:
    static EngineCommandQueue& instance();
    static WebCoreWorkerThread* engineThread();

    void post(EngineCommand* record);
    bool sendSync(EngineCommand* record);
    // sendSync for a main-thread question that must not wait for ever (a
    // page's script may hold the engine): false when the engine did not take
    // it up within `seconds` on the clock; it then never runs. A record it
    // lends must outlive the command: only records it owns, or none.
    bool sendSyncFor(EngineCommand* record, double seconds);
    void sendSyncCritical(EngineCommand* record);

    // Stores the engine thread and sends command 0 synchronously.
    void start(WebCoreWorkerThread* thread);

    // Runs one record on the engine thread through EngineCommandTable:
    // 0 when its window is no longer live, else the entry's result (1 for
    // types without an entry). What the record owns is freed here, also
    // when the command is dropped.
    int dispatch(EngineCommand* record);

    // The critical pass, called by the engine thread's shared timer before and
    // after firing. No send routes through it, so it finds nothing to run.
    void runCriticalCommands();
    void clearFinished();
    uint8_t lastResult() const { return m_lastResult; }
    int allowsStatisticsFlush() const { return 0; }

    // Steps of command 0 added by higher subsystems (favicon store, ...);
    // they run on the engine thread in the order added. Add before start-up.
    static void addStartStep(void (*step)());
    // Steps of command 1 (shutdown) added by higher subsystems; the shutdown
    // command runs them on the engine thread, in the order added, before it
    // releases the stores of its own.
    static void addShutdownStep(void (*step)());
    static void runShutdownSteps();

    // Types whose posting sets flag 4 (key, touch or mouse event, 7, load URL).
    static bool isPageCommandType(uint32_t type) { return type <= 11 && ((0x8E0u >> type) & 1); }

private:
    EngineCommandQueue();
    uint8_t m_lastResult = 0;
};
