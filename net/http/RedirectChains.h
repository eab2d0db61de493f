#pragma once
#include <QUrl>

namespace VqNet {

// Redirects of the page engine's loads are followed by the engine, each hop
// by a new transaction; this table carries the number of hops from one
// transaction to the next, keyed by the frame of the load and the target
// address (without fragment), so one frame's chain never counts for another.
// Engine thread only. It keeps the most recent entries only, so chains the
// engine never followed cannot pile up; a frame's entries go when its load
// ends or the frame goes.
class RedirectChains {
public:
    static constexpr int maxEntries = 64;

    // A transaction of `frame` (null: none) handed the engine a redirect to
    // `target` after `hops`.
    static void record(const void* frame, const QUrl& target, int hops);
    // The hops behind a load of `url` in `frame`, 0 when it is not a redirect
    // target there; the entry is used up.
    static int take(const void* frame, const QUrl& url);
    static void dropFrame(const void* frame);
    static void clear();
};

} // namespace VqNet
