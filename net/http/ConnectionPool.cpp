/*
 * Lends sockets to asks by ticket and takes them back for reuse. ask() queues a waiter in its
 * origin's lane, a queued call runs serve(), and lend() records the socket under the ticket and
 * hands it over. giveBack() or cancel() ends the loan, frees the place in the lane and schedules
 * the next waiter, so an asker must call one of them for its ticket.
 */
#include "net/http/ConnectionPool.h"
#include <QMetaObject>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>
#include <vector>

namespace VqNet {

ConnectionPool& ConnectionPool::forThread()
{
    thread_local ConnectionPool pool;
    return pool;
}

ConnectionPool::~ConnectionPool()
{
    *m_alive = false;
    // At the thread's end. A socket being deleted still signals its user,
    // who would give it back into the maps being walked: take every socket
    // out first and silence it.
    std::vector<QTcpSocket*> sockets;
    for (auto& lane : m_lanes)
        sockets.insert(sockets.end(), lane.second.idle.begin(), lane.second.idle.end());
    for (auto& lent : m_lent)
        sockets.push_back(lent.second.socket);
    m_lanes.clear();
    m_lent.clear();
    for (QTcpSocket* socket : sockets) {
        socket->disconnect();
        delete socket;
    }
}

int ConnectionPool::ask(const Origin& origin, Ready ready)
{
    const int ticket = m_nextTicket++;
    m_lanes[origin].waiting.push_back({ ticket, origin, std::move(ready) });
    // From the loop: the asker finishes its own set-up first.
    serveLater(origin);
    return ticket;
}

void ConnectionPool::serveLater(const Origin& origin)
{
    // The queued call can outlive the pool; the expired pointer then keeps it from touching
    // `this`.
    std::weak_ptr<bool> alive = m_alive;
    QMetaObject::invokeMethod(
        QThread::currentThread(), [this, alive, origin] {
            if (!alive.expired())
                serve(origin);
        },
        Qt::QueuedConnection);
}

void ConnectionPool::serve(const Origin& origin)
{
    auto found = m_lanes.find(origin);
    if (found == m_lanes.end())
        return;
    Lane& lane = found->second;
    while (!lane.waiting.empty() && lane.inUse < perOriginLimit) {
        Ask ask = std::move(lane.waiting.front());
        lane.waiting.pop_front();
        // Counted before the asker runs, because it may give the socket back at once. With the
        // limit of 6, a seventh ask stays queued until a return brings the count to 5.
        ++lane.inUse;
        if (!lane.idle.empty()) {
            QTcpSocket* socket = lane.idle.back();
            lane.idle.pop_back();
            socket->disconnect(); // the idle watch
            lend(std::move(ask), socket, true);
        } else {
            QTcpSocket* socket = origin.tls ? new QSslSocket : new QTcpSocket;
            lend(std::move(ask), socket, false);
        }
        // The asker may have changed the lanes.
        found = m_lanes.find(origin);
        if (found == m_lanes.end())
            return;
    }
}

void ConnectionPool::lend(Ask ask, QTcpSocket* socket, bool reused)
{
    // Recorded first, so the ticket can already be cancelled or given back inside ready().
    m_lent[ask.ticket] = { ask.origin, socket };
    ask.ready(socket, reused);
}

void ConnectionPool::cancel(int ticket)
{
    auto lent = m_lent.find(ticket);
    if (lent != m_lent.end()) {
        // An exchange cut short may still have part of its reply on the way, so the socket is not
        // kept for reuse.
        giveBack(ticket, false);
        return;
    }
    for (auto& lane : m_lanes) {
        auto& waiting = lane.second.waiting;
        for (auto it = waiting.begin(); it != waiting.end(); ++it) {
            if (it->ticket == ticket) {
                waiting.erase(it);
                return;
            }
        }
    }
}

void ConnectionPool::giveBack(int ticket, bool reusable)
{
    auto lent = m_lent.find(ticket);
    if (lent == m_lent.end())
        return;
    // A copy, since the erase below destroys the record. With the record gone, a second return of
    // the ticket does nothing and inUse drops only once.
    const Origin origin = lent->second.origin;
    QTcpSocket* socket = lent->second.socket;
    m_lent.erase(lent);
    Lane& lane = m_lanes[origin];
    --lane.inUse;
    socket->disconnect();
    // Unread bytes would be taken for the start of the next reply.
    if (reusable && socket->state() == QAbstractSocket::ConnectedState && socket->bytesAvailable() == 0) {
        lane.idle.push_back(socket);
        // A server that closes an idle connection, or speaks unasked, ends it.
        auto drop = [this, origin, socket] { dropIdle(origin, socket); };
        QObject::connect(socket, &QAbstractSocket::disconnected, socket, drop, Qt::QueuedConnection);
        QObject::connect(socket, &QIODevice::readyRead, socket, drop, Qt::QueuedConnection);
    } else {
        socket->abort();
        // Deletion waits for the event loop, as the caller may be running inside one of this
        // socket's signals.
        socket->deleteLater();
    }
    if (!lane.waiting.empty())
        serveLater(origin);
}

void ConnectionPool::dropIdle(const Origin& origin, QTcpSocket* socket)
{
    auto found = m_lanes.find(origin);
    if (found == m_lanes.end())
        return;
    auto& idle = found->second.idle;
    // A queued drop may arrive after the socket was lent again; it is then no longer in the idle
    // list and stays open.
    for (auto it = idle.begin(); it != idle.end(); ++it) {
        if (*it == socket) {
            idle.erase(it);
            socket->disconnect();
            socket->abort();
            socket->deleteLater();
            return;
        }
    }
}

// Lent sockets and waiting asks are left alone.
void ConnectionPool::closeIdle()
{
    for (auto& lane : m_lanes) {
        for (QTcpSocket* socket : lane.second.idle) {
            socket->disconnect();
            socket->abort();
            socket->deleteLater();
        }
        lane.second.idle.clear();
    }
}

} // namespace VqNet
