#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>

class ExtTransaction;
class IExtRequestHost;
class ILocalPageSource;

// The live ext transactions by id, so that the shell's answer finds its
// transaction, and the hosts they hand requests to. Engine thread only;
// destroyed at program exit.
class ExtTransactionQueue {
public:
    static ExtTransactionQueue& instance();
    static bool exists();

    ExtTransactionQueue() = default;
    virtual ~ExtTransactionQueue() = default;
    ExtTransactionQueue(const ExtTransactionQueue&) = delete;
    ExtTransactionQueue& operator=(const ExtTransactionQueue&) = delete;

    void add(ExtTransaction* transaction);
    void remove(ExtTransaction* transaction);
    ExtTransaction* find(int id) const;

    // The shell's answer (engine command 65): code 1 a PNG image, 302 a
    // redirect whose data is the content of location, anything else an
    // HTML page. A null data array counts as no data. Answers for an id
    // that is not here are dropped.
    void complete(const QByteArray& data, const QString& location, int code, int id);

    void setHost(IExtRequestHost* host) { m_host = host; }
    IExtRequestHost* host() const { return m_host; }
    void setLocalPages(ILocalPageSource* pages) { m_pages = pages; }
    ILocalPageSource* localPages() const { return m_pages; }

private:
    QHash<int, ExtTransaction*> m_transactions;
    IExtRequestHost* m_host = nullptr;
    ILocalPageSource* m_pages = nullptr;
};
