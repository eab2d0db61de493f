#pragma once
#include <QUrl>

namespace VqNet {

// Redirects of the page engine's loads are followed by the engine, each hop
// by a new transaction; this table carries the number of hops from one
// transaction to the next, keyed by the target address (without fragment).
// Engine thread only. It keeps the most recent entries only, so chains the
// engine never followed cannot pile up.
class RedirectChains {
public:
    static constexpr int maxEntries = 64;

    // A transaction handed the engine a redirect to `target` after `hops`.
    static void record(const QUrl& target, int hops);
    // The hops behind a load of `url`, 0 when it is not a redirect target;
    // the entry is used up.
    static int take(const QUrl& url);
    static void clear();
};

} // namespace VqNet
