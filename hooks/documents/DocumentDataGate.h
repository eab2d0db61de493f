#pragma once
#include "foundation/thread/Timer.h"

#include <QByteArray>
#include <QUrl>
#include <functional>

// An HTML document's data on its way to the engine: held while the core
// context's flag word is set (a page command waits or a synchronous engine
// command runs), looked at again every 0.15 s; the navigation page
// ("ext:lp:lp_navi") is handed over whole. Engine thread only.
class DocumentDataGate {
public:
    static constexpr double kRecheckInterval = 0.15;
    // Called with the bytes to hand on; finished once, after the last bytes.
    using Deliver = std::function<void(const QByteArray& bytes, bool finished)>;

    DocumentDataGate(const QUrl& address, Deliver deliver);

    void push(const QByteArray& bytes);
    void finish();
    // The end of the data: everything held goes now, whatever the flag word.
    void finishNow();
    bool isHolding() const { return !m_held.isEmpty() || (m_finished && !m_delivered); }

private:
    void recheck(Timer<DocumentDataGate>*);
    void deliverIfFree();

    Deliver m_deliver;
    bool m_whole;
    QByteArray m_held;
    bool m_finished = false;
    bool m_delivered = false;
    Timer<DocumentDataGate> m_timer;
};
