#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

class BaseTransaction;
class ExtTransaction;
class IExtRequestHost;
class ILocalPageSource;
class ITransactionObserver;
class ResourceRequest;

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

    // Content of a redirect answer, kept for the load of its location when
    // the engine follows the redirect itself; the factory asks first.
    void rememberRedirectContent(const QString& location, const QByteArray& data);
    BaseTransaction* takeRedirectContent(const ResourceRequest& request, ITransactionObserver* observer);

    void setHost(IExtRequestHost* host) { m_host = host; }
    IExtRequestHost* host() const { return m_host; }
    void setLocalPages(ILocalPageSource* pages) { m_pages = pages; }
    ILocalPageSource* localPages() const { return m_pages; }

private:
    static constexpr int kRedirectContentLimit = 8;

    QHash<int, ExtTransaction*> m_transactions;
    QList<QPair<QString, QByteArray>> m_redirectContent; // oldest first
    IExtRequestHost* m_host = nullptr;
    ILocalPageSource* m_pages = nullptr;
};
