#pragma once
#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

class QTcpSocket;

namespace VqNet {

// The sockets of one thread's URL connections, by origin and group: at most
// perOriginLimit in use at once for one origin and group (the others wait
// their turn, in order), and a socket whose exchange left it reusable kept
// idle for the next request there. Sockets belong to the thread; the pool
// goes with it.
class ConnectionPool {
public:
    static constexpr int perOriginLimit = 6;

    struct Origin {
        bool tls = false;
        QString host;
        int port = 0;
        int group = 0;
        bool operator<(const Origin& o) const { return std::tie(tls, host, port, group) < std::tie(o.tls, o.host, o.port, o.group); }
    };
    // A socket for the asker: an idle connected one (reused true) or a new,
    // unconnected one of the right kind (QSslSocket for TLS).
    using Ready = std::function<void(QTcpSocket* socket, bool reused)>;

    static ConnectionPool& forThread();
    ~ConnectionPool();

    // `ready` runs from the thread's loop, never inside this call. The
    // answer identifies the ask for cancel().
    int ask(const Origin& origin, Ready ready);
    // The ask will not be answered, or the socket it was given is given up
    // (closed) unless giveBack() took it already.
    void cancel(int ticket);
    // The exchange on the ask's socket ended: kept idle when reusable, else
    // closed. The next waiter of the origin gets its turn.
    void giveBack(int ticket, bool reusable);
    // Closes every idle socket of the thread.
    void closeIdle();

private:
    struct Ask {
        int ticket;
        Origin origin;
        Ready ready;
    };
    struct Lane {
        std::vector<QTcpSocket*> idle;
        std::deque<Ask> waiting;
        int inUse = 0;
    };
    struct Lent {
        Origin origin;
        QTcpSocket* socket = nullptr;
    };

    void serve(const Origin& origin);
    void serveLater(const Origin& origin);
    void lend(Ask ask, QTcpSocket* socket, bool reused);
    void dropIdle(const Origin& origin, QTcpSocket* socket);

    std::map<Origin, Lane> m_lanes;
    std::map<int, Lent> m_lent; // answered asks, by ticket
    int m_nextTicket = 1;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace VqNet
