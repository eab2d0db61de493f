#pragma once
#include "foundation/files/UniformDataHandler.h"
#include "foundation/files/WholeFileWriter.h"
#include "foundation/thread/Timer.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class IFileObserver;

// One queued body write. The bytes go to a temporary file beside the body
// ("<path>.part") and are renamed into place once all are written.
struct DiskCacheWriteRequest {
    QByteArray data;
    QString url;
    QString path;
    IFileObserver* observer = nullptr;
    uint32_t written = 0;
    bool chunked = false;
};

// The file layer of the page and sub-resource caches: synchronous access to
// their index files, whole-body reads, and background body writes, one step
// per timer firing, held back while the core context's flag word is set.
class DiskCacheRW {
public:
    static constexpr double kBusyRetryDelay = 0.15;
    static constexpr uint32_t kChunkSize = 10240;
    static constexpr int kReadBufferSize = 2048;
    static constexpr const char* kPartialSuffix = ".part";

    DiskCacheRW();
    ~DiskCacheRW();
    DiskCacheRW(const DiskCacheRW&) = delete;
    DiskCacheRW& operator=(const DiskCacheRW&) = delete;

    // Index files. Kind 0 opens an existing file for reading; kind 1 starts
    // a replacement that closeIndex puts in place (the old file stays until
    // then). Other kinds answer false; otherwise true, and a failed open shows
    // as -1 from the first read or write.
    bool openIndex(const QString& path, int kind);
    int readIndex(char* buffer, int length);
    int writeIndex(const char* buffer, int length);
    // False when a replacement could not be put in place.
    bool closeIndex();

    // Body files. Kind 0 reads an existing file, 1 creates or replaces, 3
    // opens an existing file for writing.
    bool openBody(const QString& path, int kind);
    int readBody(char* buffer, int length);
    int writeBody(const char* buffer, int length);
    bool seekBodyToEnd();
    void closeBody();
    // The whole file; empty when it is missing or unreadable.
    QByteArray readAll(const QString& path);
    bool removeFile(const QString& path);

    // Queues a body write; false (nothing taken) for an empty path or data.
    bool queueWrite(const QString& url, const QString& path, const QByteArray& data, IFileObserver* observer, bool chunked);
    // Forgets queued writes of the path (its entry went away first) without
    // telling their observers; a partial file is removed.
    void dropWrites(const QString& path);
    // Forgets the queued writes of the paths under a folder ending with "/".
    void dropWritesUnder(const QString& folder);
    size_t queuedWrites() const { return m_queue.size(); }
    // Seconds until the next write firing; -1 when none is scheduled.
    double nextWriteDelay() const { return m_writeTimer.isActive() ? m_writeTimer.nextFireInterval() : -1; }

    void writeTimerFired(Timer<DiskCacheRW>*);
    void writeStep();

private:
    void fail(std::unique_ptr<DiskCacheWriteRequest> request);
    static QString partialPath(const QString& path) { return path + QLatin1String(kPartialSuffix); }

    Timer<DiskCacheRW> m_writeTimer;
    std::vector<std::unique_ptr<DiskCacheWriteRequest>> m_queue;
    UniformDataHandler m_indexHandler;
    std::unique_ptr<WholeFileWriter> m_indexWriter;
    bool m_indexWriteFailed = false;
    UniformDataHandler m_bodyHandler;
    std::vector<char> m_readBuffer;
};
