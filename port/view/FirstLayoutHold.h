#pragma once
#include "foundation/thread/Timer.h"

#include <functional>
#include <vector>

// The deliveries that wait for a main frame's new document to be laid out
// at the shell's zoom (see IFirstLayoutWait): from its commit until both its
// first layout and the shell's first frame-and-zoom have come, at most
// kLongestSeconds. A first layout made for a paint before the zoom is done
// again by the zoom, over everything delivered in between. Engine thread only.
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
    void zoomed();
    // True while waiting: goOn is then called once the wait ends.
    bool hold(std::function<void()> goOn);

    // Gives the network stack the port's answer for main frames (once).
    static void registerWaits();

private:
    void end();
    void timerFired(Timer<FirstLayoutHold>*) { end(); }

    bool m_waiting = false;
    bool m_laidOut = false;
    bool m_zoomed = false;
    std::vector<std::function<void()>> m_held;
    Timer<FirstLayoutHold> m_timer;
};
