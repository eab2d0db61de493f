#include "net/transaction/FileTransaction.h"
#include "foundation/files/VqFileUtil.h"
#include "foundation/settings/CSettingManager.h"
#include "foundation/thread/CoreThreadContext.h"
#include "foundation/thread/EngineCommandQueue.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "net/cache/DiskCacheManager.h"
#include "net/transaction/HttpTransactionSlot.h"
#include "net/transaction/MimeTypeLookup.h"
#include "net/transaction/TransactionQueue.h"
#include <QFileInfo>
#include "platform/core/Clock.h"
#include "platform/core/ThreadChecks.h"
#include <algorithm>
#include <new>

using FileErrorTexts::Message;

FileTransaction::FileTransaction(const ResourceRequest& request, ITransactionObserver* observer)
    : TimerDrivenTransaction(request, observer)
    , m_notSwf(!request.urlText().endsWith(QLatin1String("swf"), Qt::CaseInsensitive))
{
}

FileTransaction::~FileTransaction()
{
    cancel();
}

void FileTransaction::setCacheHit(const QUrl& requestedUrl)
{
    m_requestedUrl = requestedUrl;
    m_fromCache = true;
}

QString FileTransaction::pathForUrlText(const QString& urlText)
{
    QString path = QUrl::fromPercentEncoding(urlText.toUtf8());
    if (path.startsWith(QLatin1String("file:///")))
        path.remove(0, 8);
    else if (path.startsWith(QLatin1String("file://")))
        path.remove(0, 7);
    const int hash = path.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        path.truncate(hash);
    const int query = path.indexOf(QLatin1Char('?'));
    if (query >= 0)
        path.truncate(query);
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    return path;
}

int FileTransaction::start()
{
    platform::assertEngineThread();
    if (!m_registered) {
        m_registered = true;
        if (!TransactionQueue::instance().add(this))
            return 0; // the queue starts it when a place frees
    }
    armWorkTimer();
    return 0;
}

void FileTransaction::cancel()
{
    if (m_state == Cancelled)
        return;
    stopWorkTimer();
    m_state = Cancelled;
    m_file.close();
    m_buffer.reset();
    leaveQueue();
    if (m_httpFallback) {
        m_httpFallback->release();
        m_httpFallback = nullptr;
    }
}

void FileTransaction::release()
{
    TimerDrivenTransaction::release();
    stopWorkTimer();
    if (m_httpFallback) {
        m_httpFallback->release();
        m_httpFallback = nullptr;
    }
}

double FileTransaction::deliveryBudget()
{
    const CSettingManager* settings = CSettingManager::existingInstance();
    if (!settings)
        return kDefaultBudgetMs / 1000.0;
    bool ok = false;
    const double ms = settings->bundleValue(QStringLiteral("Engine"), QStringLiteral("FileDeliveryBudgetMs")).toDouble(&ok);
    return (ok ? std::max(ms, 0.0) : kDefaultBudgetMs) / 1000.0;
}

void FileTransaction::workTimerFired()
{
    if (m_state == NotOpened)
        openAndRespond();
    else if (m_state == Reading)
        readPieces();
}

void FileTransaction::openAndRespond()
{
    if (!m_observer) {
        cancel();
        return;
    }
    m_path = pathForUrlText(m_request.urlText());
    if (!VqFileUtil::instance().fileExists(m_path)) {
        if (m_fromCache)
            startNetworkFallback();
        else
            sendErrorPage(Message::NotFound);
        return;
    }
    // A folder opens on this platform but reads fail: it is no file to open.
    if (QFileInfo(m_path).isDir() || !m_file.open(m_path, IFile::Read)) {
        if (m_fromCache)
            startNetworkFallback();
        else
            sendErrorPage(Message::OpenFailed);
        return;
    }

    ResourceResponse response(m_request.url());
    if (m_fromCache) {
        // A hit keeps the address, MIME type and encoding it was stored with.
        response.setUrl(m_requestedUrl);
        const QString requested = QString::fromLatin1(m_requestedUrl.toEncoded());
        DiskCacheManager* cache = DiskCacheManager::existingInstance();
        const QString mimeType = cache ? cache->mimeTypeForUrl(requested) : QString();
        response.setMimeType(mimeType.isEmpty() ? QStringLiteral("text/html") : mimeType);
        if (cache)
            response.setTextEncodingName(cache->encodingForUrl(requested));
        m_fromCache = false;
    } else {
        const QString mimeType = MimeTypeLookup::forPath(m_path);
        response.setMimeType(mimeType.isEmpty() ? QStringLiteral("application/octet-stream") : mimeType);
    }
    response.setHttpStatusCode(200);
    response.setHttpStatusText(QStringLiteral("OK"));
    m_respondedOnce = true;
    m_observer->didReceiveResponse(response);
    if (!m_observer) {
        leaveQueue();
        return;
    }

    const int64_t size = m_file.size();
    if (size == 0) {
        finish();
        return;
    }
    if (size < 0) {
        sendErrorPage(Message::None);
        return;
    }
    m_size = size;
    m_state = Reading;
    readPieces();
}

void FileTransaction::readPieces()
{
    // Pieces stay 256 KiB, but one turn hands over several until the budget
    // is used: the engine lays the growing document out again after every
    // turn, and one piece a turn made large files cost a layout per piece.
    // Past the budget the turn goes on only while nothing waits for the
    // engine thread (no work in its inbox or queued synchronous call, no flag
    // of the core context, no other transaction's work timer armed): then a
    // turn boundary would only add a layout. A style sheet a page asks for
    // while its document is read gets its turn early, before the document is
    // whole, so it is not applied to the whole document afterwards.
    // Tile paints that wait are held longer, in proportion to what the
    // engine spent between this transaction's last two turns: each turn that
    // ends lays the growing document out once, and late in a large load that
    // costs far more than the pieces of a budget. Questions of the main thread
    // that only read state are answered between pieces, neither held nor
    // ending the turn.
    // A document not laid out yet waits after its first turn: what it holds
    // then is laid out for the first picture, and again at the load's end.
    if (m_lastTurnEnd >= 0 && heldByObserver())
        return;
    const double budget = deliveryBudget();
    const double start = platform::Clock::monotonic();
    const double engineTime = m_lastTurnEnd < 0 ? 0 : start - m_lastTurnEnd;
    const double paintHold = budget <= 0 ? 0 : std::min(engineTime * kPaintWaitPerEngineTime, kPaintWaitCapMs / 1000.0);
    WebCoreWorkerThread* engine = EngineCommandQueue::engineThread();
    CoreThreadContext& context = CoreThreadContext::instance();
    while (readPiece()) {
        if (m_state != Reading)
            return; // cancelled from inside an event
        if (!m_observer) {
            cancel(); // released from inside an event
            return;
        }
        const double spent = platform::Clock::monotonic() - start;
        if (spent < budget)
            continue;
        const WebCoreWorkerThread::WaitingWork waiting = engine ? engine->waitingWork() : WebCoreWorkerThread::WaitingWork { true };
        const bool otherWork = waiting.other || armedWorkTimers() > 0 || (context.flags() & ~uint32_t(CoreThreadContext::PaintingFlag)) != 0;
        const bool paintWaits = waiting.tilePaints || (context.flags() & CoreThreadContext::PaintingFlag) != 0;
        if (budget <= 0 || otherWork || (paintWaits && spent >= paintHold)) {
            armWorkTimer();
            m_lastTurnEnd = platform::Clock::monotonic();
            return;
        }
        if (heldByObserver()) {
            m_lastTurnEnd = platform::Clock::monotonic();
            return;
        }
        // The main thread's questions about the page are answered between
        // pieces rather than held until the turn ends: they read state only.
        if (waiting.stateQuestions) {
            engine->serveStateQuestions();
            if (m_state != Reading)
                return;
        }
    }
}

bool FileTransaction::readPiece()
{
    if (!m_observer) {
        cancel();
        return false;
    }
    const int64_t remaining = m_size - m_file.offset();
    const int64_t piece = std::min(remaining, kPieceSize);
    if (piece <= 0) {
        finish();
        return false;
    }
    if (!m_buffer) {
        m_buffer.reset(new (std::nothrow) char[piece]);
        if (!m_buffer) {
            sendErrorPage(Message::NoMemory);
            return false;
        }
        m_bufferSize = piece;
    }
    const int64_t n = m_file.read(m_buffer.get(), std::min(piece, m_bufferSize));
    if (n < 0) {
        if (!m_deliveredData) {
            sendErrorPage(Message::ReadFailed);
            return false;
        }
        // Part of the body is already with the observer: report the failure,
        // so the load ends instead of hanging.
        cancel();
        if (m_observer)
            m_observer->didFail(errorFor(FileErrorTexts::text(Message::ReadFailed)));
        return false;
    }
    if (n == 0) {
        finish();
        return false;
    }
    m_deliveredData = true;
    m_observer->didReceiveDataLength(int32_t(n));
    if (m_observer)
        m_observer->didReceiveData(m_buffer.get(), int32_t(n), int32_t(n));
    if (n == remaining) {
        finish();
        return false;
    }
    return true;
}

void FileTransaction::finish()
{
    // A finished transaction frees its place at once, whatever its owner does.
    stopWorkTimer();
    m_file.close();
    m_buffer.reset();
    leaveQueue();
    if (m_observer)
        m_observer->didFinishLoading();
}

void FileTransaction::startNetworkFallback()
{
    leaveQueue();
    ResourceRequest request = m_request;
    request.setUrl(m_requestedUrl);
    m_fromCache = false;
    m_httpFallback = createHttpTransaction(request, m_observer);
    if (m_httpFallback)
        m_httpFallback->start();
}

void FileTransaction::sendErrorPage(Message message)
{
    leaveQueue();
    if (!m_observer)
        return;
    if (m_respondedOnce) {
        // The head is out already: a second response would break the event
        // order, so the load just fails.
        m_observer->didFail(errorFor(FileErrorTexts::text(message)));
        return;
    }
    if (!m_notSwf) {
        // Plug-in files fail without a page.
        m_observer->didFail(ResourceError(QString(), 0, m_request.urlText(), QString()));
        return;
    }
    ResourceResponse response(m_request.url());
    response.setMimeType(QStringLiteral("text/html"));
    response.setExpectedContentLength(0);
    response.setTextEncodingName(QStringLiteral("gb2312"));
    m_observer->didReceiveResponse(response);
    if (m_observer) {
        const QByteArray body = FileErrorTexts::page(message);
        m_observer->didReceiveData(body.constData(), body.size(), body.size());
    }
    if (m_observer)
        m_observer->didFail(errorFor(FileErrorTexts::text(message)));
}

bool FileTransaction::heldByObserver()
{
    std::weak_ptr<bool> alive = m_alive;
    return m_observer && m_observer->holdsDelivery([this, alive] {
        if (!alive.expired() && m_state == Reading)
            armWorkTimer();
    });
}

void FileTransaction::leaveQueue()
{
    if (!m_registered)
        return;
    m_registered = false;
    if (BaseTransaction* next = TransactionQueue::instance().finished(this))
        next->start();
}

ResourceError FileTransaction::errorFor(const QString& description) const
{
    return ResourceError(m_request.httpHeaderField(QStringLiteral("Host")), 0, m_request.urlText(), description);
}
