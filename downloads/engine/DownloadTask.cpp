/*
 * Drives one file's download from timers and from calls its connections make. start(), retries and
 * each change of plan end in kick(), which arms a one-shot timer: one connection while the name or
 * plan is not ready or the file cannot be split, several over free parts otherwise. onResponse()
 * settles size, name and splitting, onData() writes bytes and moves the counts, and onThreadDone()
 * or onThreadError() decides the outcome once connections drain. stop() is the shared teardown, so
 * code that changes the plan calls it first, then resetProgress() and kick().
 */
#include "downloads/engine/DownloadTask.h"
#include "downloads/engine/DownloadFileTypes.h"
#include "downloads/engine/DownloadManager.h"
#include "downloads/engine/DownloadConnection.h"
#include "foundation/files/FilePaths.h"
#include "foundation/files/UniformDataHandler.h"
#include "foundation/files/VqFileUtil.h"
#include "foundation/settings/CSettingManager.h"
#include "net/http/HttpStatusText.h"
#include "platform/core/Clock.h"

#include <QUrl>
#include <algorithm>

namespace {
// Progress counts as significant after more than this many new bytes, or more than the percentage
// points below; either is enough.
constexpr uint64_t kSignificantBytes = 51200;
constexpr int kSignificantPercent = 5;
constexpr size_t kMaxSamples = 10;
constexpr size_t kRecentSamples = 3;

// Gate for redirect targets, applied after a relative location has been resolved, so the scheme
// tested is that of the URL that would be fetched.
bool isWebUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}
} // namespace

// m_status can also hold an HTTP code, set by onRedirect(); such a code gives an empty string
// here.
QString DownloadTask::statusText(uint32_t status)
{
    switch (status) {
    case NoMemory:
        return QStringLiteral("Not Enough Memory Error");
    case InternalError:
        return QStringLiteral("Internal Error");
    case NetworkError:
        return QStringLiteral("Network Error");
    case FileSystemError:
        return QStringLiteral("File System Error");
    case NoSpace:
        return QStringLiteral("No Space Error");
    default:
        return QString();
    }
}

void FileInfo::setDirectory(const QString& folder)
{
    m_savePath = folder;
    if (m_savePath.isEmpty()) {
        // Without a settings instance the path is still empty when it reaches the slash step.
        if (CSettingManager* settings = CSettingManager::existingInstance())
            m_savePath = settings->values().download.SavePath;
    }
    ensureTrailingSlash(m_savePath);
}

DownloadTask::DownloadTask()
    : m_threadTimer(this, &DownloadTask::onThreadTimer)
    , m_moreThreadsTimer(this, &DownloadTask::onMoreThreadsTimer)
    , m_retryTimer(this, &DownloadTask::onRetryTimer)
    , m_writerFailTimer(this, &DownloadTask::onWriterFailTimer)
{
}

DownloadTask::DownloadTask(uint32_t id, const QString& url, const QString& referrer, const QString& mimeType,
    const QString& disposition, const QString& encoding, uint64_t length, const QString& folder,
    uint64_t partSize, bool decodeDisposition, bool isPost, const QString& postBody)
    : DownloadTask()
{
    m_id = id;
    m_urlInfo = UrlInfo(url, referrer);
    m_isPost = isPost;
    m_postBody = postBody;
    // A name from the disposition wins; the URL's own name is used only when that one comes out
    // empty.
    QString name = safeDispositionName(disposition, encoding, decodeDisposition);
    if (name.isEmpty())
        name = m_urlInfo.fileName();
    m_fileInfo.m_fileName = name;
    m_originalName = name;
    m_fileInfo.m_fileType = fileTypeForName(mimeType + name);
    // A length of 0 means unknown, and then the URL's query is searched for a size.
    m_fileInfo.m_fileSize = length ? length : fileSizeFromQuery(url);
    m_fileInfo.setDirectory(folder);
    m_segmentInfo.m_segmentSize = partSize;
    // A POST is planned as one unsplit piece even when its size is unknown. A GET of unknown size
    // gets no plan here and keeps the default segment info, which leads to the probe described in
    // resetProgress().
    if (isPost) {
        m_segmentInfo.m_isSegmentable = false;
        m_segmentInfo.m_segmentSize = 0;
        m_segmentInfo.plan(m_fileInfo.m_fileSize);
    } else if (m_fileInfo.m_fileSize) {
        m_segmentInfo.plan(m_fileInfo.m_fileSize);
    }
}

DownloadTask::~DownloadTask()
{
    *m_alive = false;
    // Keeps the partial file, so a task loaded later from its queue line can go on from it.
    stop(false);
}

void DownloadTask::start(DownloadManager* manager, uint32_t connections, uint32_t maxRetries, uint32_t startDelay, uint32_t retryDelay)
{
    m_manager = manager;
    // After these two errors the bytes on disk are not relied on, so the download begins again
    // from zero. Other statuses keep the parts already fetched. This comes before the running
    // check because restart() also drops the connections.
    if (m_status == NoMemory || m_status == FileSystemError)
        restart();
    if (!m_threads.empty())
        return;
    m_speed = 0;
    m_lastSampleTime = platform::Clock::monotonic();
    // Held between 1 and maxThreads: 0 becomes 1 and 8 becomes 5.
    m_threadNum = uint8_t(std::clamp<uint32_t>(connections, 1, maxThreads));
    m_maxRetryTimes = maxRetries;
    m_startDelay = startDelay;
    m_retryInterval = retryDelay;
    kick();
}

void DownloadTask::stopConnections()
{
    // The list is emptied before the first kill(), so the loop walks a private copy and the task
    // already counts as not running while connections go down.
    std::vector<DownloadConnection*> threads;
    threads.swap(m_threads);
    for (DownloadConnection* thread : threads)
        thread->kill();
}

// The order matters: timers first, so none can open a new connection; then the connections that
// feed the writer; then the writer; and the file is removed only after it has been closed.
void DownloadTask::stop(bool deleteFile)
{
    m_threadTimer.stop();
    m_moreThreadsTimer.stop();
    m_retryTimer.stop();
    m_writerFailTimer.stop();
    stopConnections();
    if (m_fileWriter) {
        m_fileWriter->close();
        m_fileWriter.reset();
    }
    if (deleteFile && m_ownsFile) {
        removeFile(fullPath());
        // The file is gone, so whatever appears at this path later is treated as someone else's.
        m_ownsFile = false;
    }
}

// Forgets everything fetched, including the task's own file. Clearing the validator lets the next
// response set the version, and clearing the retry count gives a full set of attempts. It does not
// start anything: the caller must go on to kick().
void DownloadTask::restart()
{
    stop(true);
    m_validator.clear();
    resetProgress();
    m_status = 0;
    m_statusText.clear();
    m_retryCount = 0;
    m_elapsedTime = 0;
    m_recordValue = 1;
    m_scanBusy = false;
}

void DownloadTask::resetProgress()
{
    m_fileInfo.m_finishedSize = 0;
    m_fileInfo.m_displaySize = 0;
    m_bytesSinceSample = 0;
    m_lastReportPercent = -1;
    // The clock restarts too, so idle time before this point is not counted in the next speed
    // sample.
    m_lastSampleTime = platform::Clock::monotonic();
    if (m_fileInfo.m_fileSize == 0 && m_segmentInfo.m_isSegmentable && !m_isPost)
        m_segmentInfo = SegmentInfo(); // size unknown again: probe the first 1,024 bytes
    else
        m_segmentInfo.plan(m_fileInfo.m_fileSize);
    // The two lists are read by the same index in sampleSpeed(), so they must be cleared together.
    m_byteSamples.clear();
    m_timeSamples.clear();
}

bool DownloadTask::isReady() const
{
    return !m_fileInfo.m_fileName.isEmpty() && m_segmentInfo.isReady();
}

// After parse() the display size is the saved byte count, while the finished size is rebuilt from
// stored percents and may differ. Taking the larger keeps the shown progress from falling back
// after a load.
uint64_t DownloadTask::downloadedBytes() const
{
    if (m_segmentInfo.m_isSegmentable)
        return std::max(m_fileInfo.m_finishedSize, m_fileInfo.m_displaySize);
    return m_fileInfo.m_displaySize;
}

int DownloadTask::progressPercent() const
{
    const uint64_t size = m_fileInfo.m_fileSize;
    if (size == 0)
        return 0;
    const uint64_t bytes = downloadedBytes();
    // Dividing the size first avoids overflow in bytes * 100 for huge files, at the cost of
    // rounding for small ones: 150 of 250 bytes gives 150 / 2 = 75, and all 250 give 125, which
    // the next line cuts to 100. Sizes up to 100 multiply first, since size / 100 would be 0 below
    // 100.
    const uint64_t percent = size <= 100 ? bytes * 100 / size : bytes / (size / 100);
    return int(std::min<uint64_t>(percent, 100));
}

// Only looks, without claiming a part; nextFreePart() does the claiming.
bool DownloadTask::hasFreePart() const
{
    const auto& parts = m_segmentInfo.m_partList;
    for (size_t i = std::min(m_segmentInfo.m_firstOpen, parts.size()); i < parts.size(); ++i) {
        if (!parts[i]->isComplete() && !parts[i]->m_isBusy)
            return true;
    }
    return false;
}

DownloadPart* DownloadTask::nextFreePart()
{
    const auto& parts = m_segmentInfo.m_partList;
    for (size_t i = m_segmentInfo.firstOpenPart(); i < parts.size(); ++i) {
        DownloadPart& part = *parts[i];
        if (!part.isComplete() && !part.m_isBusy) {
            // Marked before it is handed out, so two connections cannot be given the same part.
            // Null means there is nothing left to claim.
            part.m_isBusy = true;
            return &part;
        }
    }
    return nullptr;
}

void DownloadTask::kick()
{
    // Stopping first replaces a pending shot, so repeated kicks leave one timer running with a
    // fresh delay.
    auto restartTimer = [](Timer<DownloadTask>& timer, double delay) {
        timer.stop();
        timer.startOneShot(delay);
    };
    if (!isReady()) {
        if (m_threads.empty())
            restartTimer(m_threadTimer, m_startDelay);
    } else if (m_segmentInfo.m_isSegmentable) {
        if (m_threads.size() < m_threadNum)
            restartTimer(m_moreThreadsTimer, m_startDelay);
    } else if (m_threads.empty()) {
        // An unsplit download cannot resume, so its counts go back to zero before each new
        // attempt. onData() sees the zero and empties the old file before writing.
        resetProgress();
        restartTimer(m_threadTimer, m_startDelay);
    }
}

void DownloadTask::openConnection()
{
    auto* thread = new DownloadConnection(this);
    // Listed before start(), because start() can serve the main loop and the connection may call
    // back into the task during it.
    m_threads.push_back(thread);
    thread->start();
}

void DownloadTask::onThreadTimer(Timer<DownloadTask>*)
{
    // Checked again at firing time, since a connection may have been opened after the timer was
    // armed.
    if (m_threads.empty())
        openConnection();
}

void DownloadTask::onMoreThreadsTimer(Timer<DownloadTask>*)
{
    // A start waits for the engine thread and serves the main loop meanwhile:
    // the task may change or go while it waits.
    std::weak_ptr<bool> alive = m_alive;
    // All three conditions are read again on each pass, because opening a connection can change
    // the plan. The weak pointer expires when the task is destroyed, and the test must come before
    // any member is touched again.
    while (m_threads.size() < m_threadNum && hasFreePart() && isReady()) {
        openConnection();
        if (alive.expired())
            return;
    }
}

void DownloadTask::onRetryTimer(Timer<DownloadTask>*)
{
    kick();
}

QString DownloadTask::numberedName(const QString& name, int n)
{
    return fitDownloadName(name, QStringLiteral("(%1)").arg(n));
}

bool DownloadTask::pathTaken(const QString& name) const
{
    const QString path = m_fileInfo.m_savePath + name;
    // A path claimed by another task counts as taken even when no file exists there yet.
    if (m_manager && m_manager->findTaskByPath(path, this))
        return true;
    // A file this task did not make is never written over.
    return fileExists(path) && !(m_ownsFile && name == m_fileInfo.m_fileName);
}

void DownloadTask::takeFreeName()
{
    // The base stays fixed while n grows, so a taken "a.zip" leads to "a(1).zip" and then
    // "a(2).zip", not to stacked numbers. A changed name drops ownership, as the task has made no
    // file at the new path.
    const QString base = m_fileInfo.m_fileName;
    QString candidate = base;
    for (int n = 1; pathTaken(candidate); ++n)
        candidate = numberedName(base, n);
    if (candidate != m_fileInfo.m_fileName) {
        m_fileInfo.m_fileName = candidate;
        m_ownsFile = false;
    }
}

void DownloadTask::onResponse(const QString& fileName, uint64_t size, int type, bool rangeAccepted, const QString& validator)
{
    if (m_fileInfo.m_fileType == 0 && type)
        m_fileInfo.m_fileType = type;
    // Without ranges the file comes whole from byte 0: the bytes are this
    // response's version.
    if (!rangeAccepted || m_validator.isEmpty())
        m_validator = validator;
    // The response confirms the current plan, so the connections carry on undisturbed. Any
    // difference in name, size or range support falls through and rebuilds the plan.
    if (isReady() && fileName == m_fileInfo.m_fileName && size == m_fileInfo.m_fileSize
        && m_segmentInfo.m_isSegmentable == rangeAccepted)
        return;
    // This also kills the connection that reported, if it is listed; kick() opens a new one under
    // the new plan. Size and segment settings must be stored before resetProgress(), which plans
    // from them.
    stop(false);
    m_fileInfo.m_fileSize = size;
    if (m_fileInfo.m_fileName.isEmpty() && !fileName.isEmpty()) {
        m_fileInfo.m_fileName = fileName;
        if (m_originalName.isEmpty())
            m_originalName = fileName;
    }
    takeFreeName();
    m_segmentInfo.m_isSegmentable = rangeAccepted;
    if (!rangeAccepted)
        m_segmentInfo.m_segmentSize = 0;
    else if (m_segmentInfo.m_segmentSize == 0)
        m_segmentInfo.m_segmentSize = SegmentInfo::defaultSegmentSize;
    resetProgress();
    kick();
}

void DownloadTask::startOver(uint64_t size, const QString& validator)
{
    stop(false);
    m_validator = validator;
    // A size of 0 keeps the one already known. The task still owns the file, so the same path is
    // reused and onData() empties it.
    if (size)
        m_fileInfo.m_fileSize = size;
    // Whole, as after a 200: a server that ignores If-Range, and may name
    // every answer a new version, then has no range to splice.
    m_segmentInfo.m_isSegmentable = false;
    m_segmentInfo.m_segmentSize = 0;
    resetProgress();
    kick();
}

bool DownloadTask::openWriter()
{
    // A foreign file may have appeared since the name was chosen, so the check is repeated just
    // before opening.
    if (fileExists(fullPath()) && !m_ownsFile)
        takeFreeName();
    // Must be sampled before open(), or a file made by the opening itself could not be told from
    // one that was there already.
    const bool existed = fileExists(fullPath());
    auto writer = std::make_unique<DownloadFileWriter>(this);
    if (!writer->open())
        return false;
    if (!existed)
        m_ownsFile = true;
    m_fileWriter = std::move(writer);
    return true;
}

// Returns the bytes written, 0 when the data was not taken, or -1 when opening, writing or
// flushing failed. The writer is created at the first data, not at start().
int64_t DownloadTask::onData(const char* data, int64_t length, DownloadPart* part)
{
    if (!m_manager || !data || length <= 0 || !part || !isReady())
        return 0;
    if (!m_fileWriter) {
        if (!openWriter())
            return -1;
        UniformDataHandler* file = m_fileWriter->file();
        const int64_t size = file->size();
        if (size > 0 && m_fileInfo.m_finishedSize == 0) {
            file->truncate(0); // an earlier attempt of this task
        } else if (size >= 0 && uint64_t(size) < m_fileInfo.m_finishedSize) {
            // The file lost bytes it was counted with: start again from zero.
            restart();
            // restart() has replaced the plan, so the part passed in must not be used after this;
            // hence the immediate return.
            kick();
            return 0;
        }
        // Sets the full length at once, so parts can be written at their own offsets in any order.
        // It must follow the size checks above, which it would otherwise defeat.
        if (m_fileInfo.m_fileSize)
            file->truncate(int64_t(m_fileInfo.m_fileSize));
    }
    // Successive calls may serve different parts, so the writer is pointed at this part's position
    // before each write.
    m_fileWriter->setPart(part->m_start, part->m_current);
    const int64_t written = m_fileWriter->write(data, length);
    if (written < 0)
        return -1;
    m_fileInfo.m_finishedSize += uint64_t(written);
    part->advance(uint64_t(written));
    const bool complete = part->isComplete();
    // Bytes of a finished part count only once flushed. On failure the whole part is taken back:
    // with start 2000 and position 3000, 1000 bytes leave the finished size and the part reopens
    // at 2000. The minimum keeps the unsigned count from wrapping, and resetting m_firstOpen lets
    // the search find the part again.
    if (complete && m_fileWriter->flushPart() < 0) {
        m_fileInfo.m_finishedSize -= std::min(m_fileInfo.m_finishedSize, part->m_current - part->m_start);
        part->m_current = part->m_start;
        part->m_percent = 0;
        m_segmentInfo.m_firstOpen = 0;
        return -1;
    }
    sampleSpeed(uint64_t(written));
    if (complete) {
        if (m_manager)
            m_manager->partFinished(this);
        report(false);
    } else {
        report(true);
    }
    return written;
}

void DownloadTask::sampleSpeed(uint64_t bytes)
{
    m_bytesSinceSample += bytes;
    const double now = platform::Clock::monotonic();
    const double elapsed = now - m_lastSampleTime;
    // Bytes gather until more than a second has passed, then become one sample, so bursts of small
    // writes do not distort the rate.
    if (elapsed > 1.0) {
        m_timeSamples.push_back(uint64_t(elapsed * 1000));
        m_byteSamples.push_back(m_bytesSinceSample);
        while (m_timeSamples.size() > kMaxSamples) {
            m_timeSamples.pop_front();
            m_byteSamples.pop_front();
        }
        m_elapsedTime += elapsed;
        m_lastSampleTime = now;
        m_bytesSinceSample = 0;
    }
    // Bytes per second over the newest samples: 300,000 bytes in 1,500 ms gives 200,000. No
    // samples gives 0.
    auto rate = [this](size_t newest) -> uint64_t {
        uint64_t bytesSum = 0, msSum = 0;
        const size_t n = std::min(newest, m_timeSamples.size());
        for (size_t i = m_timeSamples.size() - n; i < m_timeSamples.size(); ++i) {
            bytesSum += m_byteSamples[i];
            msSum += m_timeSamples[i];
        }
        return msSum ? 1000 * bytesSum / msSum : 0;
    };
    const uint64_t overall = rate(kMaxSamples);
    const uint64_t recent = rate(kRecentSamples);
    // Takes the higher of the long and the short average; when both are 0 the previous speed
    // stands.
    if (overall != 0 && overall > recent)
        m_speed = overall;
    else if (recent != 0)
        m_speed = recent;
}

void DownloadTask::report(bool allowSignificant)
{
    if (!m_manager)
        return;
    const int percent = progressPercent();
    // From the starting value of -1 the first significant percentage is 5; after a report at 5 the
    // next is 11. The manager is called either way and told which kind it is.
    const bool significant = allowSignificant
        && (percent > m_lastReportPercent + kSignificantPercent || m_fileInfo.m_finishedSize > m_lastReportBytes + kSignificantBytes);
    if (significant) {
        m_lastReportPercent = percent;
        m_lastReportBytes = m_fileInfo.m_finishedSize;
    }
    m_manager->reportProgress(this, significant);
}

void DownloadTask::onProgress(int64_t length)
{
    // A split download is counted by onData() as bytes are written; adding announced bytes here
    // would mix two measures.
    if (m_segmentInfo.m_isSegmentable || length <= 0)
        return;
    m_fileInfo.m_displaySize += uint64_t(length);
    report(true);
}

void DownloadTask::onThreadDone(DownloadConnection* thread)
{
    // Taken off the list before kill(), so a later stopConnections() cannot kill it a second time.
    // Only the last connection to finish decides the outcome.
    m_threads.erase(std::remove(m_threads.begin(), m_threads.end(), thread), m_threads.end());
    thread->kill();
    if (!m_threads.empty())
        return;
    stop(false);
    // With an unknown size whatever arrived is the whole file, and its length becomes the size. A
    // known size must match exactly.
    if (m_fileInfo.m_fileSize == 0 || m_fileInfo.m_fileSize == m_fileInfo.m_finishedSize) {
        m_status = 0;
        m_statusText.clear();
        m_fileInfo.m_fileSize = m_fileInfo.m_finishedSize;
        if (!m_segmentInfo.m_isSegmentable)
            m_fileInfo.m_displaySize = m_fileInfo.m_finishedSize;
        if (m_manager)
            m_manager->completeTask(this);
        return;
    }
    // A short or overlong file gets the status that makes the next start() fetch it again from
    // zero.
    m_status = FileSystemError;
    m_statusText = statusText(FileSystemError);
    fail();
}

void DownloadTask::fail()
{
    stop(false);
    if (m_manager)
        m_manager->failTask(this);
}

void DownloadTask::onThreadError(uint32_t status, const QString& text, DownloadConnection* thread)
{
    if (thread) {
        m_threads.erase(std::remove(m_threads.begin(), m_threads.end(), thread), m_threads.end());
        thread->kill();
    }
    m_status = status;
    m_statusText = text;
    // These errors concern the machine rather than one connection, so the others are stopped too.
    // For other errors the remaining connections go on, and a retry waits for the last of them to
    // end.
    if (status == NoMemory || status == FileSystemError || status == NoSpace) {
        fail();
        return;
    }
    if (!m_threads.empty())
        return;
    retry();
}

void DownloadTask::retry()
{
    const bool full = m_status == NoSpace && isDiskFull(m_fileInfo.m_savePath);
    // Redirects pass through here as well and use up attempts, which bounds a redirect loop. With
    // a maximum of 3, the fourth call fails the task.
    if (m_status != NoMemory && m_status != FileSystemError && !full && m_retryCount < m_maxRetryTimes) {
        ++m_retryCount;
        m_retryTimer.stop();
        // The timer leads to kick(), so the full wait is the retry interval plus the start delay.
        m_retryTimer.startOneShot(m_retryInterval);
        return;
    }
    fail();
}

void DownloadTask::onRedirect(int code, const QString& location)
{
    stop(false);
    m_status = uint32_t(code);
    m_statusText = VqNet::statusTextForCode(code);
    const bool followed = code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
    // Resolved against the URL in use, so a location of "/b.zip" keeps the current host.
    const QUrl target = QUrl(effectiveUrl()).resolved(QUrl(location));
    if (!followed || location.isEmpty() || !target.isValid() || !isWebUrl(target) || target.host().isEmpty()) {
        fail();
        return;
    }
    // A 303 asks for the result with GET, so the body is dropped. The other followed codes keep
    // the POST.
    if (code == 303 && m_isPost) {
        m_isPost = false;
        m_postBody.clear();
    }
    const QString url = target.toString(QUrl::FullyEncoded);
    // A permanent move replaces the request URL; a temporary one is stored beside it.
    if (code == 301 || code == 308)
        m_urlInfo.setRequestUrl(url);
    else
        m_urlInfo.setTempUrl(url);
    retry();
}

void DownloadTask::writerFailed(uint32_t status, const QString& text)
{
    // Reported from the writer's own timer: the writer goes only afterwards.
    m_writerFailStatus = status;
    m_writerFailText = text;
    m_writerFailTimer.startOneShot(0);
}

void DownloadTask::onWriterFailTimer(Timer<DownloadTask>*)
{
    // There is no connection to remove here, so the status alone decides between failing at once
    // and retrying.
    onThreadError(m_writerFailStatus, m_writerFailText, nullptr);
}
