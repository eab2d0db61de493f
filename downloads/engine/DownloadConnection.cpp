/*
 * Runs one of a download task's parallel connections: it takes a part from the task, requests its
 * byte range, checks the response and passes the body to the task, then moves to the next part.
 * Further parts are requested ahead and wait in m_ahead, in order, behind the current transaction.
 * The current part, its request and its transaction id belong together and are replaced together.
 * The task may kill the connection from inside its own callbacks, so entry points hold a Scope and
 * code running after a task call checks m_isDead before touching members.
 */
#include "downloads/engine/DownloadConnection.h"
#include "downloads/engine/DownloadFileTypes.h"
#include "downloads/engine/DownloadTask.h"
#include "foundation/settings/CSettingManager.h"
#include "net/http/CHttpResponse.h"
#include "net/http/NetworkAdapterVq.h"
#include "net/http/UrlConnection.h"

#include <algorithm>

namespace {

// How much is asked for behind the current part: enough parts that the next
// is always waiting on the engine thread when a part ends.
constexpr uint64_t kAheadBytes = 512 * 1024;
constexpr uint64_t kMaxAhead = 8;

// Starts at m_current, not at the part's start, so a part that was cut off resumes. With bytes 0
// to 999 planned and 400 received, the value is "bytes=400-999".
QString rangeValue(const DownloadPart& part)
{
    if (part.isOpenEnded())
        return QStringLiteral("bytes=%1-").arg(part.m_current);
    return QStringLiteral("bytes=%1-%2").arg(part.m_current).arg(part.m_end);
}

// A referer that is only a scheme becomes empty, and buildRequest then leaves the header out.
QString refererValue(QString referer)
{
    if (referer == QLatin1String("http://") || referer == QLatin1String("https://"))
        return QString();
    if (!referer.isEmpty() && !referer.endsWith(QLatin1Char('/')) && referer.lastIndexOf(QLatin1Char('/')) < 7)
        referer.append(QLatin1Char('/'));
    return referer;
}

// Latin-1 when every character fits, else UTF-8.
QByteArray postBodyBytes(const QString& body)
{
    for (const QChar c : body) {
        if (c.unicode() > 0xFF)
            return body.toUtf8();
    }
    return body.toLatin1();
}

// Seconds of silence allowed. A missing manager or a value of zero or less falls back to 30, so
// the timer is not armed with a useless interval.
int connectionTimeout()
{
    CSettingManager* settings = CSettingManager::existingInstance();
    const int seconds = settings ? settings->values().download.ConnectionTimeout : 30;
    return seconds > 0 ? seconds : 30;
}

// Connections take the adapter's connection groups in turn, so the parallel
// connections of a task are read on different network threads.
int32_t nextConnectionGroup()
{
    static int32_t turn = 0; // main thread only
    // Runs from 1 to groupCount and never gives 0: with four groups the turns are 1, 2, 3, 4, 1.
    turn = turn % VqNet::UrlConnection::groupCount + 1;
    return turn;
}

// The version a response is of: its strong ETag, else its Last-Modified
// (a weak tag never matches an If-Range); empty when it has neither, or
// when the text could not stand in a header or a queue line.
QString validatorOf(const VqNet::CHttpResponse& response)
{
    QString validator = response.headerValue(QStringLiteral("ETag")).trimmed();
    // A weak tag begins with W/ and not with a quote, so it fails this test and the date is used
    // instead.
    if (!validator.startsWith(QLatin1Char('"')))
        validator = response.headerValue(QStringLiteral("Last-Modified")).trimmed();
    for (const QChar c : validator) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.unicode() == 0xFFFF)
            return QString();
    }
    return validator;
}

// The dot is kept, so the result can be appended directly: "a.tar.gz" gives ".gz", and a name
// without a dot gives nothing.
QString extensionOf(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? name.mid(dot) : QString();
}

} // namespace

// Counts the connection's own calls, so one killed inside them is destroyed
// only when the outermost returns.
class DownloadConnection::Scope {
public:
    explicit Scope(DownloadConnection* thread)
        : m_thread(thread)
    {
        ++m_thread->m_depth;
    }
    ~Scope()
    {
        // Deleting here rather than in kill keeps the members valid for the calls still on the
        // stack.
        if (--m_thread->m_depth == 0 && m_thread->m_isDead)
            delete m_thread;
    }

private:
    DownloadConnection* m_thread;
};

DownloadConnection::DownloadConnection(DownloadTask* task)
    : m_task(task)
    , m_connectionGroup(nextConnectionGroup())
    , m_silenceTimer(this, &DownloadConnection::onSilence)
{
}

DownloadConnection::~DownloadConnection()
{
    m_silenceTimer.stop();
    dropTransaction();
}

// Needs a heap object, since it may delete itself. Called from outside, the connection is gone on
// return; called from within one of its own callbacks, it lives until the outermost Scope ends.
// The task pointer is cleared either way, so the task is not called again.
void DownloadConnection::kill()
{
    m_isDead = true;
    cancel();
    m_task = nullptr;
    if (m_depth == 0)
        delete this;
}

// m_part keeps pointing at the part, which lets startPart pick an unfinished one up again. cancel
// also clears the pointer.
void DownloadConnection::releasePart()
{
    if (m_part)
        m_part->m_isBusy = false;
}

void DownloadConnection::dropTransaction()
{
    if (m_transactionId != -1) {
        const int32_t id = m_transactionId;
        // Cleared before the release, so a nested call finds -1 and cannot release the same
        // transaction twice.
        m_transactionId = -1;
        NetworkAdapterVq::instance().releaseTransaction(id);
    }
}

// Stops without telling the task. The request is destroyed last because the adapter was given a
// raw pointer to it when the transaction was posted.
void DownloadConnection::cancel()
{
    dropAhead();
    releasePart();
    m_part = nullptr;
    m_silenceTimer.stop();
    dropTransaction();
    m_request.reset();
}

// Everything is let go before the task hears of the error, because the task may kill or restart
// this connection inside onThreadError. Callers return right after this call for the same reason.
void DownloadConnection::reportError(uint32_t status, const QString& text)
{
    dropAhead();
    releasePart();
    m_silenceTimer.stop();
    dropTransaction();
    if (m_task)
        m_task->onThreadError(status, text, this);
}

// Restarted for each response and each piece of data, so it limits the silence between them and
// not the length of the whole transfer.
void DownloadConnection::armSilenceTimer()
{
    m_silenceTimer.startOneShot(connectionTimeout());
}

void DownloadConnection::onSilence(Timer<DownloadConnection>*)
{
    Scope scope(this);
    if (m_isDead)
        return;
    reportError(DownloadTask::NetworkError, DownloadTask::statusText(DownloadTask::NetworkError));
}

void DownloadConnection::start()
{
    Scope scope(this);
    startPart();
}

// Built from the task's present URL, validator and plan. Returns null when memory runs out, which
// startPart reports as NoMemory and askAhead treats as a reason to stop.
std::unique_ptr<VqNet::CHttpRequest> DownloadConnection::buildRequest(const DownloadPart& part) const
{
    DownloadTask& task = *m_task;
    std::unique_ptr<VqNet::CHttpRequest> made(new (std::nothrow) VqNet::CHttpRequest(downloadRequestUrl(task.effectiveUrl())));
    if (!made)
        return made;
    VqNet::CHttpRequest& request = *made;
    const QString referer = refererValue(task.m_urlInfo.m_refUrl);
    if (!referer.isEmpty())
        request.setHeader(QStringLiteral("Referer"), referer);
    // Until the task is ready, the range is sent without knowing whether the server honours it,
    // and the response settles that. Afterwards it is sent only for a segmentable file, and never
    // with a POST.
    if (!task.m_isPost && (!task.isReady() || task.m_segmentInfo.m_isSegmentable)) {
        request.setHeader(QStringLiteral("Range"), rangeValue(part));
        // Only bytes of the version on disk may join them; any other comes whole.
        if (!task.m_validator.isEmpty())
            request.setHeader(QStringLiteral("If-Range"), task.m_validator);
    }
    request.setHeader(QStringLiteral("Accept"), QStringLiteral("*/*"));
    // Else the body could arrive inflated, and stop matching its length and range.
    request.setHeader(QStringLiteral("Accept-Encoding"), QStringLiteral("identity"));
    if (task.m_isPost) {
        request.method = QStringLiteral("POST");
        const QByteArray body = postBodyBytes(task.m_postBody);
        request.setBody(body.constData(), int32_t(body.size()));
        // Counted from the encoded bytes, not the characters: one character above Latin-1 makes
        // the whole body UTF-8 and the count larger than the text's length.
        request.setHeader(QStringLiteral("Content-Length"), QString::number(body.size()));
        request.setHeader(QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded"));
    }
    // Redirects come back as responses, so handleResponse can pass the new location to the task,
    // which the other connections share.
    request.handOverRedirects = true;
    request.connectionGroup = m_connectionGroup;
    return made;
}

// Continues its own unfinished part first and asks the task for a free one otherwise. With none
// left, the task is told and nothing more is touched, as onThreadDone may kill this connection.
void DownloadConnection::startPart()
{
    if (m_isDead || !m_task)
        return;
    if (m_part && !m_part->isComplete()) {
        m_part->m_isBusy = true;
    } else {
        releasePart();
        m_part = m_task->nextFreePart();
        if (!m_part) {
            m_task->onThreadDone(this);
            return;
        }
    }
    // Both describe the new exchange only. handleFinished uses them to tell a reply that brought
    // something from one that brought nothing.
    m_responded = false;
    m_received = 0;
    // A new request for every range: the task's URL and plan may have moved.
    m_request = buildRequest(*m_part);
    if (!m_request) {
        reportError(DownloadTask::NoMemory, DownloadTask::statusText(DownloadTask::NoMemory));
        return;
    }
    // Posted: the engine thread starts it behind everything sent before.
    const int32_t id = NetworkAdapterVq::instance().postTransaction(m_request.get(), this, true);
    if (id < 0) {
        reportError(DownloadTask::NetworkError, DownloadTask::statusText(DownloadTask::NetworkError));
        return;
    }
    m_transactionId = id;
    armSilenceTimer();
}

void DownloadConnection::onProgress(int32_t, int32_t length)
{
    Scope scope(this);
    if (m_isDead || !m_task || !m_responded)
        return;
    // Ranged downloads are left out; their bytes reach the task through onData.
    if (!m_task->m_segmentInfo.m_isSegmentable)
        m_task->onProgress(length);
}

void DownloadConnection::onResponse(int32_t, const VqNet::CHttpResponse* response)
{
    Scope scope(this);
    if (m_isDead || !m_task || !response)
        return;
    armSilenceTimer();
    handleResponse(*response);
}

// Decides name, size, type and whether the range was accepted, then hands them to the task.
// Accepted stays false for a 200 and for a 206 whose range is not exactly the one expected. Each
// error path returns before m_responded is set, so no body bytes reach the task after it.
void DownloadConnection::handleResponse(const VqNet::CHttpResponse& response)
{
    DownloadTask& task = *m_task;
    const int code = response.statusCode;
    if (code >= 300 && code <= 399) {
        // The old exchange and the parts asked ahead carry the old URL, so they are dropped before
        // the task acts on the new one.
        dropAhead();
        releasePart();
        m_silenceTimer.stop();
        dropTransaction();
        task.onRedirect(code, response.headerValue(QStringLiteral("Location")));
        return;
    }
    if (code >= 400) {
        reportError(uint32_t(code), response.statusText);
        return;
    }
    // Other codes leave m_responded false, and onData then discards their body.
    if ((code != 200 && code != 206) || !m_part)
        return;

    const QString contentType = response.headerValue(QStringLiteral("Content-Type"));
    // Reduces "Text/HTML; charset=x" to "text/html", the form used for the type lookup below.
    QString mimeType = contentType.section(QLatin1Char(';'), 0, 0).section(QLatin1Char(','), 0, 0).trimmed().toLower();
    QString charset;
    for (const QString& param : contentType.split(QLatin1Char(';')).mid(1)) {
        const QString p = param.trimmed();
        if (p.startsWith(QLatin1String("charset="), Qt::CaseInsensitive))
            charset = p.mid(8).remove(QLatin1Char('"')).trimmed();
    }
    const QString dispositionName = safeDispositionName(response.headerValue(QStringLiteral("Content-Disposition")), charset, true);
    const QString urlName = task.m_urlInfo.fileName();
    // A name the task already has wins, then the one from Content-Disposition, then the URL's.
    QString name = task.m_fileInfo.m_fileName;
    if (name.isEmpty())
        name = dispositionName;
    if (name.isEmpty())
        name = urlName;
    if (name.isEmpty()) {
        reportError(DownloadTask::NetworkError, DownloadTask::statusText(DownloadTask::NetworkError));
        return;
    }

    uint64_t size = 0;
    bool accepted = false;
    if (code == 200) {
        const QString length = response.headerValue(QStringLiteral("Content-Length"));
        // A missing length is allowed and leaves size 0, meaning unknown. A length that is present
        // must be positive and, unless If-Range was sent, at least what is already finished: 3000
        // after 5000 finished bytes is an error.
        if (!length.isEmpty()) {
            bool ok = false;
            const qlonglong value = length.trimmed().toLongLong(&ok);
            size = ok && value > 0 ? uint64_t(value) : 0;
            // A whole body in answer to If-Range is a new version: what is
            // on disk no longer counts.
            const bool newVersion = m_request && !m_request->header(QStringLiteral("If-Range")).isEmpty();
            if (size == 0 || (size < task.m_fileInfo.m_finishedSize && !newVersion)) {
                reportError(DownloadTask::NetworkError, DownloadTask::statusText(DownloadTask::NetworkError));
                return;
            }
        }
    } else {
        size = task.m_fileInfo.m_fileSize;
        const QString range = response.headerValue(QStringLiteral("Content-Range"));
        const int bytes = range.indexOf(QLatin1String("bytes"));
        // Skips "bytes" and the separator. From "bytes 500-999/2000" this leaves "500-999/2000",
        // giving first 500, last 999 and total 2000, accepted only if the part stands at 500.
        // Without a usable header the size stays the one the task knew.
        const QString rest = bytes >= 0 ? range.mid(bytes + 6) : QString();
        const int dash = rest.indexOf(QLatin1Char('-'));
        const int slash = rest.indexOf(QLatin1Char('/'));
        if (bytes >= 0 && dash > 0 && slash > dash) {
            bool okFirst = false, okLast = false, okTotal = false;
            const qlonglong first = rest.left(dash).trimmed().toLongLong(&okFirst);
            const qlonglong last = rest.mid(dash + 1, slash - dash - 1).trimmed().toLongLong(&okLast);
            const qlonglong total = rest.mid(slash + 1).trimmed().toLongLong(&okTotal);
            if (!okTotal || total <= 0) {
                size = 0; // "/*": the body's end tells the size
            } else {
                size = uint64_t(total);
                // Only the range asked for counts: any other start would put
                // the bytes at the wrong offsets.
                accepted = okFirst && okLast && first >= 0 && first <= last && uint64_t(last) < size
                    && uint64_t(first) == m_part->m_current;
            }
        }
    }

    int type = task.m_nameFromResponse ? fileTypeOf(mimeType + name) : task.m_fileInfo.m_fileType;
    // A name that reveals no type borrows an extension: if "file" is unknown but the URL's name
    // "a.zip" is known, the result is "file.zip" with that type. The disposition's name is tried
    // first.
    if (type == 0 && task.m_nameFromResponse) {
        if (const int byDisposition = fileTypeOf(dispositionName)) {
            type = byDisposition;
            name += extensionOf(dispositionName);
        } else if (const int byUrl = fileTypeOf(urlName)) {
            type = byUrl;
            name += extensionOf(urlName);
        }
    }
    // From here on onData accepts the body, so this has to be set before the task is told.
    m_responded = true;
    const QString validator = validatorOf(response);
    if (accepted && !validator.isEmpty() && !task.m_validator.isEmpty() && validator != task.m_validator) {
        // A server that ignored If-Range sends a range of another version.
        task.startOver(size, validator);
        return;
    }
    // An added extension may take the name past the file system's limit.
    task.onResponse(fitDownloadName(name), size, type, accepted, validator);
    // The task may have killed the connection in onResponse. Asking ahead waits until now because
    // the response shows whether ranges can be used.
    if (!m_isDead)
        askAhead();
}

// Remembers the last four lookups and drops the oldest, since the responses of a task's parts keep
// asking about the same few texts.
int DownloadConnection::fileTypeOf(const QString& text)
{
    for (const auto& known : m_types) {
        if (known.first == text)
            return known.second;
    }
    if (m_types.size() >= 4)
        m_types.erase(m_types.begin());
    m_types.emplace_back(text, fileTypeForName(text));
    return m_types.back().second;
}

// Called after each accepted response, it refills the queue to its depth and stops early when no
// part is free or a request cannot be posted.
void DownloadConnection::askAhead()
{
    if (m_transactionId == -1 || !m_task)
        return;
    DownloadTask& task = *m_task;
    if (task.m_isPost || !task.isReady() || !task.m_segmentInfo.m_isSegmentable)
        return;
    const uint64_t partSize = std::max<uint64_t>(task.m_segmentInfo.m_segmentSize, 1);
    // Rounded up and held between 1 and 8: parts of 100 KiB give 6, parts of 32 KiB would give 16
    // and are cut to 8, and parts of 1 MiB give 1.
    const size_t depth = size_t(std::clamp<uint64_t>((kAheadBytes + partSize - 1) / partSize, 1, kMaxAhead));
    while (m_ahead.size() < depth) {
        DownloadPart* part = task.nextFreePart();
        if (!part)
            return;
        std::unique_ptr<VqNet::CHttpRequest> request = buildRequest(*part);
        // Each request is chained to the last one waiting, so exchanges run in the order in which
        // takeAhead removes them.
        const int32_t behind = m_ahead.empty() ? m_transactionId : m_ahead.back().transactionId;
        const int32_t id = request ? NetworkAdapterVq::instance().postTransaction(request.get(), this, true, behind) : -1;
        if (id < 0) {
            part->m_isBusy = false; // the part is asked for again in its turn
            return;
        }
        m_ahead.push_back(Ahead { part, id, std::move(request) });
    }
}

// Makes the first waiting exchange the current one. The caller must have dropped the current
// transaction already, because its id is overwritten here. The request was posted earlier, so only
// the state and the timer start afresh.
bool DownloadConnection::takeAhead()
{
    if (m_ahead.empty())
        return false;
    releasePart();
    Ahead& first = m_ahead.front();
    m_part = first.part;
    m_transactionId = first.transactionId;
    m_request = std::move(first.request);
    m_ahead.pop_front();
    m_responded = false;
    m_received = 0;
    armSilenceTimer();
    return true;
}

void DownloadConnection::dropAhead()
{
    // The last first: a cancelled exchange starts the one behind it.
    while (!m_ahead.empty()) {
        // Moved to a local so that the request outlives the release of its transaction.
        Ahead last = std::move(m_ahead.back());
        m_ahead.pop_back();
        last.part->m_isBusy = false;
        NetworkAdapterVq::instance().releaseTransaction(last.transactionId);
    }
}

// A request already under way is preferred; only with an empty queue is a new one posted.
void DownloadConnection::nextPart()
{
    if (!takeAhead())
        startPart();
}

void DownloadConnection::onData(int32_t, const char* bytes, int32_t length)
{
    Scope scope(this);
    // Bytes before an accepted response, such as the body of an ignored status, are discarded.
    if (m_isDead || !m_task || !bytes || length <= 0 || !m_part || !m_responded)
        return;
    armSilenceTimer();
    handleData(bytes, length);
}

void DownloadConnection::handleData(const char* bytes, int64_t length)
{
    if (m_part->isComplete()) {
        // The server sends past the range asked for: take the next part.
        dropTransaction();
        nextPart();
        return;
    }
    // Limits the write to this part: with 100 bytes remaining and 300 arriving, 100 are written.
    // The other 200 belong to a range that is requested separately, so the exchange is dropped
    // below.
    const int64_t take = int64_t(std::min<uint64_t>(uint64_t(length), m_part->remaining()));
    const int64_t written = m_task->onData(bytes, take, m_part);
    // Writing can lead the task to kill this connection, and m_task is then null.
    if (m_isDead)
        return;
    if (written < 0) {
        // A failed write does not say why, so the save path is checked to tell a full disk from
        // other file errors.
        const bool full = isDiskFull(m_task->m_fileInfo.m_savePath);
        const uint32_t status = full ? DownloadTask::NoSpace : DownloadTask::FileSystemError;
        reportError(status, DownloadTask::statusText(status));
        return;
    }
    if (written == 0) {
        reportError(DownloadTask::InternalError, DownloadTask::statusText(DownloadTask::InternalError));
        return;
    }
    m_received += uint64_t(written);
    if (take < length) {
        dropTransaction();
        nextPart();
    }
}

void DownloadConnection::onFinished(int32_t)
{
    Scope scope(this);
    if (m_isDead || !m_task)
        return;
    handleFinished();
}

void DownloadConnection::handleFinished()
{
    m_silenceTimer.stop();
    dropTransaction();
    // Fixes an unknown end: a part from 0 that stands at 5000 gets end 4999. With no bytes at all,
    // end is set to the start and current one past it, so the part counts as complete instead of
    // being requested again.
    if (m_part && m_part->isOpenEnded()) {
        // The body's end is the file's end.
        if (m_part->m_current > m_part->m_start)
            m_part->m_end = m_part->m_current - 1;
        else
            m_part->m_end = m_part->m_start, m_part->m_current = m_part->m_start + 1;
    }
    // A segmentable part that ended short after bringing some bytes passes this test. If nothing
    // waits ahead, startPart resumes it: 600 of 1000 bytes received leads to "bytes=600-999".
    // Otherwise it is released and stays free for a later request.
    if (m_part && !m_part->isComplete()
        && (!m_task->m_segmentInfo.m_isSegmentable || m_received == 0 || !m_responded)) {
        // Ended short: without ranges nothing can continue, and a reply that
        // brought nothing would only be asked again.
        reportError(DownloadTask::NetworkError, DownloadTask::statusText(DownloadTask::NetworkError));
        return;
    }
    releasePart();
    nextPart();
}

// The adapter's code is passed on as the task's status, and a null text becomes an empty one.
void DownloadConnection::onError(int32_t, int32_t code, const char* text)
{
    Scope scope(this);
    if (m_isDead || !m_task)
        return;
    reportError(uint32_t(code), QString::fromUtf8(text ? text : ""));
}
