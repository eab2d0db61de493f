#pragma once
#include <QSet>

class BaseTransaction;

// Limits how many file transactions read at the same time. Engine thread only.
class TransactionQueue {
public:
    static TransactionQueue& instance();

    // Registers t; true when it may run now, else it waits.
    bool add(BaseTransaction* t);
    // t leaves; answers a waiting transaction that may start now, or null.
    BaseTransaction* finished(BaseTransaction* t);

    int running() const { return m_registered.size() - m_waiting.size(); }
    int maxRunning() const { return m_maxRunning; }

private:
    int m_maxRunning = 8;
    QSet<BaseTransaction*> m_registered;
    QSet<BaseTransaction*> m_waiting;
};
