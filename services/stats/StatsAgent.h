#pragma once

// The shell's handle on the statistics service: one agent for the process,
// which the launch starts once and the bus's "Stats" controller drives
// (background ends the service, foreground starts it again). Main thread.
class StatsAgent {
public:
    static StatsAgent& standardStatsAgent();

    // Creates and starts the service when none runs.
    void startService();
    // Saves and destroys the service (created first when none runs).
    void endService();
    void addNeedFunStateStats();
    bool isRunning() const;
};
