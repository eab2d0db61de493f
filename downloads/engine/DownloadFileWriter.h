#pragma once
#include "foundation/thread/Timer.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class UniformDataHandler;

// What a writer needs of the task it writes for.
class IDownloadWriterOwner {
public:
    virtual QString writerFolder() const = 0;
    virtual QString writerFileName() const = 0;
    virtual uint32_t writerStatus() const = 0;
    // A timer-driven flush failed: status 4 with the text.
    virtual void writerFailed(uint32_t status, const QString& text) = 0;

protected:
    ~IDownloadWriterOwner() = default;
};

// The pending bytes of one part on their way to the file.
struct WriteBuffer {
    static constexpr int64_t capacity = 524288;

    uint64_t m_key = 0;    // start of the part
    uint64_t m_offset = 0; // file offset of the first unwritten byte
    int64_t m_written = 0; // bytes at the head of m_data already written
    int64_t m_pending = 0; // bytes after them still to write
    std::unique_ptr<char[]> m_data;
    bool m_isFree = true;
};

// Collects each part's bytes in memory and writes them out in bounded chunks
// from two timers, so the main thread never blocks on a large write. Main
// thread only.
class DownloadFileWriter {
public:
    static constexpr double flushInterval = 0.5;
    static constexpr double urgentInterval = 0.1;

    explicit DownloadFileWriter(IDownloadWriterOwner* owner);
    ~DownloadFileWriter();
    DownloadFileWriter(const DownloadFileWriter&) = delete;
    DownloadFileWriter& operator=(const DownloadFileWriter&) = delete;

    // Creates the folder when missing and opens the file for update, its
    // bytes kept, created when missing.
    bool open();
    bool isOpen() const { return m_file != nullptr; }
    UniformDataHandler* file() const { return m_file.get(); }

    void setPart(uint64_t start, uint64_t current);
    // The length, or -1.
    int64_t write(const char* data, int64_t length);
    // Writes the current part's pending bytes; bytes written, 0 when nothing
    // was pending, -1 on failure.
    int64_t flushPart();
    bool flushAll();
    // File offset up to which the part starting at `key` is on disk, or
    // `fallback` when no bytes of it wait.
    uint64_t flushedUpTo(uint64_t key, uint64_t fallback) const;
    void close();
    size_t bufferCount() const { return m_buffers.size(); }

private:
    WriteBuffer* bufferFor(uint64_t key) const;
    // -1 on failure, else the bytes written.
    int64_t writeOut(WriteBuffer& buffer, int64_t limit);
    void flushAllWith(int64_t limit);
    void onFlushTimer(Timer<DownloadFileWriter>*);
    void onUrgentTimer(Timer<DownloadFileWriter>*);

    IDownloadWriterOwner* m_owner;
    std::vector<std::unique_ptr<WriteBuffer>> m_buffers;
    std::unique_ptr<UniformDataHandler> m_file;
    uint64_t m_currentKey = 0;
    uint64_t m_currentOffset = 0;
    bool m_failed = false;
    Timer<DownloadFileWriter> m_flushTimer;
    Timer<DownloadFileWriter> m_urgentTimer;
};

// True when the storage service reports no free bytes for the folder's volume.
bool isDiskFull(const QString& folder = QString());
