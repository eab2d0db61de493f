#pragma once
#include "foundation/thread/Timer.h"

#include <functional>
#include <vector>

// The deliveries that wait for the first layout of a main frame's new
// document (see IFirstLayoutWait): from its commit until that layout, at most
// kLongestSeconds. Engine thread only.
class FirstLayoutHold {
public:
    static constexpr double kLongestSeconds = 0.15;

    FirstLayoutHold();
    // Lets every held delivery go on.
    ~FirstLayoutHold();
    FirstLayoutHold(const FirstLayoutHold&) = delete;
    FirstLayoutHold& operator=(const FirstLayoutHold&) = delete;

    void committed();
    void laidOut();
    // True while waiting: goOn is then called once the wait ends.
    bool hold(std::function<void()> goOn);

    // Gives the network stack the port's answer for main frames (once).
    static void registerWaits();

private:
    void timerFired(Timer<FirstLayoutHold>*) { laidOut(); }

    bool m_waiting = false;
    std::vector<std::function<void()>> m_held;
    Timer<FirstLayoutHold> m_timer;
};
