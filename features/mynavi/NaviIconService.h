#pragma once
#include "foundation/thread/Timer.h"
#include "net/transaction/ITransactionObserver.h"

#include <QByteArray>
#include <QStringList>

class BaseTransaction;
class NaviIconRequester;

// The navigation icons asked of the maker's icon service: one POST of the
// request message (envelope 0x61) to the "navi_icon_addr" address, the
// reply's icons (0x62) to the requester. One request at a time; a new one
// abandons the old. The finished transaction is released on a zero-delay
// timer, never inside its own callback. Engine thread only.
class NaviIconService : public ITransactionObserver {
public:
    explicit NaviIconService(NaviIconRequester& requester);
    ~NaviIconService();

    // Installs this service as the requester's sender.
    void attach();
    // False when nothing could be sent (no address, packing or transaction failed).
    bool send(const QStringList& urls);
    void cancel();
    bool busy() const { return m_busy; }

    // The request body for the addresses (tests check it against bytes by hand).
    static bool packRequest(const QStringList& urls, int side, QByteArray& out);

    void willSendRequest(ResourceRequest&, const ResourceResponse&) override { }
    void didReceiveResponse(const ResourceResponse&) override { }
    void didReceiveData(const char* bytes, int32_t length, int32_t) override;
    void didReceiveDataLength(int32_t) override { }
    void didFinishLoading() override;
    void didFail(const ResourceError&) override;
    void didReportProgress(int32_t, int32_t, int32_t, int32_t, int32_t) override { }
    void transactionGone() override { m_transaction = nullptr; }

private:
    void releaseLater();
    void releaseFired(Timer<NaviIconService>*);
    void parseResponse();

    NaviIconRequester& m_requester;
    BaseTransaction* m_transaction = nullptr;
    BaseTransaction* m_finished = nullptr;
    QByteArray m_body;
    bool m_busy = false;
    Timer<NaviIconService> m_releaseTimer;
};
