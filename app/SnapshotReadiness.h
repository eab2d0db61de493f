#pragma once
#include <cstdint>

class IWebViewAgent;

// The snapshot's readiness: the active page has finished or failed, the
// whole screen was rendered since its load was asked for, every animation
// has been ended at its final state, and then the screen was rendered once
// more: a whole-screen render came after the ask, no zoom waits to be
// applied, and every tile over the screen, at the view's zoom, has drawn
// what the ask marked. The animations' time is not waited for: the picture
// is the same without it. The last render is asked for, not waited out: the
// page's last render often comes before the finish notice (nothing renders
// again after it), an ended animation may have moved what the page shows,
// and a layer that a new page cleared only gets tiles back from a mark of
// its whole screen.
//
// Main thread; one per waiting run (it remembers the render it asked for).
class SnapshotReadiness {
public:
    bool ready();

private:
    const IWebViewAgent* m_agent = nullptr;
    uint64_t m_rendersAtAsk = 0;
    bool m_asked = false;
};
