#pragma once
#include "downloads/engine/DownloadFileWriter.h"
#include "downloads/engine/DownloadPart.h"
#include "downloads/engine/UrlInfo.h"
#include "foundation/thread/Timer.h"

#include <QString>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class DownloadManager;
class DownloadConnection;

struct FileInfo {
    QString m_fileName;
    uint64_t m_fileSize = 0; // 0: unknown
    QString m_savePath;      // ends with "/"
    int m_fileType = 0;
    uint64_t m_finishedSize = 0; // bytes written through the parts
    uint64_t m_displaySize = 0;  // bytes announced for a download that cannot be split

    // The folder, or the settings' SavePath when empty, ending with "/".
    void setDirectory(const QString& folder);
};

// One file being downloaded: its URL, target file, part plan, up to five
// connections, the writer, speed, retries and status. Main thread only.
class DownloadTask : public IDownloadWriterOwner {
public:
    // Status codes with a fixed text.
    enum Status : uint32_t { NoMemory = 1, InternalError = 2, NetworkError = 3, FileSystemError = 4, NoSpace = 5 };
    static QString statusText(uint32_t status);
    static constexpr int maxThreads = 5;

    // An empty task, filled by the queue loader.
    DownloadTask();
    DownloadTask(uint32_t id, const QString& url, const QString& referrer, const QString& mimeType,
        const QString& disposition, const QString& encoding, uint64_t length, const QString& folder,
        uint64_t partSize, bool decodeDisposition = false, bool isPost = false, const QString& postBody = QString());
    virtual ~DownloadTask();
    DownloadTask(const DownloadTask&) = delete;
    DownloadTask& operator=(const DownloadTask&) = delete;

    void start(DownloadManager* manager, uint32_t connections, uint32_t maxRetries, uint32_t startDelay, uint32_t retryDelay);
    // Stops timers and connections, closes the writer (flushing it unless the
    // status is 4 or 5); removes the file when asked and the task made it.
    void stop(bool deleteFile);
    void restart();
    int progressPercent() const;
    bool isReady() const;
    bool isRunning() const { return !m_threads.empty(); }
    QString fullPath() const { return m_fileInfo.m_savePath + m_fileInfo.m_fileName; }
    uint64_t downloadedBytes() const;
    const QString& effectiveUrl() const { return m_urlInfo.effectiveUrl(); }
    size_t threadCount() const { return m_threads.size(); }
    bool ownsFile() const { return m_ownsFile; }

    // The queue-file line of the task, without its "\n"; empty when a text
    // field holds a line break or U+FFFF it cannot carry.
    QString serialize() const;
    bool parse(const QString& line);

    // From the connections.
    // validator: the response's (validatorOf); the task keeps the first it
    // sees, and the one of every response that brings the file from byte 0.
    void onResponse(const QString& fileName, uint64_t size, int type, bool rangeAccepted, const QString& validator = QString());
    // The file changed on the server since the bytes on disk came: they are
    // dropped and the new version is fetched whole, without ranges.
    void startOver(uint64_t size, const QString& validator);
    int64_t onData(const char* data, int64_t length, DownloadPart* part);
    void onProgress(int64_t length);
    void onRedirect(int code, const QString& location);
    void onThreadError(uint32_t status, const QString& text, DownloadConnection* thread);
    void onThreadDone(DownloadConnection* thread);
    DownloadPart* nextFreePart();

    // The name with "(n)" before its last "." (or at its end), cut to fit a
    // file name (fitDownloadName).
    static QString numberedName(const QString& name, int n);

    // Fields, as the queue files and the manager use them.
    int64_t m_scanTime = 0;
    int m_scanElapsed = 0;
    int m_queueIndex = 5;
    uint8_t m_threadNum = 1;
    uint32_t m_maxRetryTimes = 0;
    uint32_t m_retryCount = 0;
    uint32_t m_position = 0;
    uint32_t m_startDelay = 0;
    uint32_t m_retryInterval = 0;
    int m_lastReportPercent = -1;
    uint64_t m_lastReportBytes = 0;
    double m_lastSampleTime = 0;
    uint64_t m_bytesSinceSample = 0;
    std::deque<uint64_t> m_byteSamples;
    std::deque<uint64_t> m_timeSamples;
    uint64_t m_speed = 0;
    bool m_isUpgradeTask = false;
    int m_upgradeKind = 0;
    uint32_t m_status = 0;
    QString m_statusText;
    bool m_spareFlag = false;
    uint32_t m_id = 0;
    double m_elapsedTime = 0;
    UrlInfo m_urlInfo;
    FileInfo m_fileInfo;
    bool m_nameFromResponse = true;
    SegmentInfo m_segmentInfo;
    bool m_isPost = false;
    QString m_postBody;
    DownloadManager* m_manager = nullptr;
    bool m_scanBusy = false;
    int m_recordValue = 1;
    // The version of the file the counted bytes belong to: its strong ETag,
    // else its Last-Modified; a resumed range asks for it with If-Range.
    // Empty while unknown. Kept in the queue line after the 18 fields.
    QString m_validator;
    // The name before any "(n)" the manager added, and the path the user was
    // asked about overwriting (event 6).
    QString m_originalName;
    QString m_overwriteAsked;

private:
    friend class DownloadConnection;
    QString writerFolder() const override { return m_fileInfo.m_savePath; }
    QString writerFileName() const override { return m_fileInfo.m_fileName; }
    uint32_t writerStatus() const override { return m_status; }
    void writerFailed(uint32_t status, const QString& text) override;

    void kick();
    void resetProgress();
    void retry();
    void fail();
    void stopConnections();
    bool openWriter();
    bool hasFreePart() const;
    bool pathTaken(const QString& name) const;
    void takeFreeName();
    void sampleSpeed(uint64_t bytes);
    void report(bool allowSignificant);
    void openConnection();
    void onThreadTimer(Timer<DownloadTask>*);
    void onMoreThreadsTimer(Timer<DownloadTask>*);
    void onRetryTimer(Timer<DownloadTask>*);
    void onWriterFailTimer(Timer<DownloadTask>*);

    std::vector<DownloadConnection*> m_threads;
    std::unique_ptr<DownloadFileWriter> m_fileWriter;
    bool m_ownsFile = false; // the file at the full path was made by this task
    uint32_t m_writerFailStatus = 0;
    QString m_writerFailText;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    Timer<DownloadTask> m_threadTimer;
    Timer<DownloadTask> m_moreThreadsTimer;
    Timer<DownloadTask> m_retryTimer;
    Timer<DownloadTask> m_writerFailTimer;
};
