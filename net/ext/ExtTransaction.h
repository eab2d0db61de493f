#pragma once
#include "foundation/thread/Timer.h"
#include "net/transaction/BaseTransaction.h"
#include <QByteArray>

// An "ext:" address: answered from the local page store, else handed to the
// shell, whose answer (or a 10-second time-out) ends it. Engine thread only.
class ExtTransaction : public BaseTransaction {
public:
    enum State { Created = 0, Started = 1, Waiting = 2, Delivering = 3, RedirectSent = 5, Done = 6, Failed = 7 };
    static constexpr double kAnswerTimeout = 10.0;

    ExtTransaction(const ResourceRequest& request, ITransactionObserver* observer);

    int start() override;
    void cancel() override;
    void release() override;

    // The shell's answers, through ExtTransactionQueue::complete.
    void deliverHtml(const QByteArray& data);
    void deliverImage(const QByteArray& data);
    void redirect(const QByteArray& data, const QString& location);

    int state() const { return m_state; }
    int kind() const { return m_kind; }

protected:
    ~ExtTransaction() override;

private:
    void onWorkTimer(Timer<ExtTransaction>*);
    void onDeleteTimer(Timer<ExtTransaction>*);
    void serve();
    void handOverDownload(const QString& address, bool trusted);
    // fromStore: the local page store served it (not the shell).
    void deliver(const QByteArray& data, bool image, bool fromStore = false);
    void deliverContent(const class ResourceResponse& response, const QByteArray& data);
    void fail();

    Timer<ExtTransaction> m_deleteTimer;
    Timer<ExtTransaction> m_workTimer;
    int m_state = Created;
    int m_kind = 1;
    QByteArray m_savedData; // null when none
};
