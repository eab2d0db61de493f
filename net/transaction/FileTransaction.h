#pragma once
#include "foundation/files/VqFile.h"
#include "net/transaction/FileErrorTexts.h"
#include "net/transaction/TimerDrivenTransaction.h"
#include <QByteArray>
#include <QUrl>
#include <memory>

// Serves a local file in pieces of at most 256 KiB; one run-loop turn hands
// over pieces until the delivery budget is used, then yields once something
// waits for the engine thread, another transaction's work included (at once
// with budget 0); a tile paint alone is held longer, and the main thread's
// state questions are answered between pieces. At most eight
// read at once (TransactionQueue). A disk-cache copy that cannot be read falls
// back to the network. Past its first turn a delivery waits while its
// observer holds it (a document that awaits its first layout).
class FileTransaction : public TimerDrivenTransaction {
public:
    static constexpr int64_t kPieceSize = 262144;
    // Time one turn may spend handing over pieces, in milliseconds; the bundle
    // value [Engine] FileDeliveryBudgetMs replaces it, 0 gives one piece a turn.
    static constexpr double kDefaultBudgetMs = 8.0;
    // The budget in seconds, from the settings snapshot.
    static double deliveryBudget();
    // While only tile paints wait, a turn goes on past the budget for this
    // many times what the engine spent between this transaction's last two
    // turns (its layout and paints, which grow with the document), at most
    // the cap: a paint then meets the document laid out once per turn, not
    // once per few pieces.
    static constexpr double kPaintWaitPerEngineTime = 4.0;
    static constexpr double kPaintWaitCapMs = 1000.0;

    FileTransaction(const ResourceRequest& request, ITransactionObserver* observer);

    int start() override;
    // Once only: closes the file, leaves the queue, releases the fall-back.
    void cancel() override;
    void release() override;

    // Set by the factory for a disk-cache hit: the address asked for.
    void setCacheHit(const QUrl& requestedUrl);
    // The path the address names (scheme, fragment and query removed).
    static QString pathForUrlText(const QString& urlText);

protected:
    ~FileTransaction() override;
    void workTimerFired() override;

private:
    enum State { NotOpened = 0, Reading = 2, Cancelled = 3 };

    void openAndRespond();
    void readPieces();
    // One piece; true when more remain and the transaction still reads.
    bool readPiece();
    void finish();
    void startNetworkFallback();
    void sendErrorPage(FileErrorTexts::Message message);
    void leaveQueue();
    // Past the first turn: true when the observer holds the delivery; the
    // work timer is armed again when it lets go.
    bool heldByObserver();
    ResourceError errorFor(const QString& description) const;

    QString m_path;
    VqFile m_file;
    int m_state = NotOpened;
    std::unique_ptr<char[]> m_buffer;
    int64_t m_bufferSize = 0;
    bool m_registered = false;
    bool m_deliveredData = false;
    bool m_respondedOnce = false;
    bool m_notSwf = true;
    int64_t m_size = -1;
    double m_lastTurnEnd = -1; // seconds; -1 before the first turn
    BaseTransaction* m_httpFallback = nullptr;
    QUrl m_requestedUrl;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true); // for go-on calls
    bool m_fromCache = false;
};
