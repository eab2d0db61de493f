#pragma once
#include "foundation/settings/ISaveTimer.h"

#include <atomic>
#include <cstdint>

namespace platform {
class RunLoop;
}

// A one-shot timer on the run loop of the thread that creates it.
class RunLoopSaveTimer : public ISaveTimer {
public:
    explicit RunLoopSaveTimer(std::function<void()> fired);
    ~RunLoopSaveTimer() override;

    void startOneShot(double delaySeconds) override;
    void stop() override;
    bool isActive() const override { return m_timer != 0; }

private:
    platform::RunLoop& m_loop;
    std::function<void()> m_fired;
    std::atomic<uint64_t> m_timer {0};
};
