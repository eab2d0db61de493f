/*
 * Buffers the bytes of several download parts and writes them to one shared file at their own
 * offsets. The owner calls open(), then names a part with setPart() before it calls write() or
 * flushPart(), which work on that part. write() copies into the part's buffer and arms the timers,
 * and their callbacks drain the buffers through writeOut(). Failures in write(), flushPart() and
 * flushAll() go back to the caller, while those in a timer callback reach the owner through
 * writerFailed(). close() ends the cycle, and open() can begin it again.
 */
#include "downloads/engine/DownloadFileWriter.h"
#include "foundation/files/AppInfoUtil.h"
#include "foundation/files/IFile.h"
#include "foundation/files/UniformDataHandler.h"
#include "foundation/files/VqFileUtil.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {
// Three quarters of a buffer's 524288 bytes; above it the second timer helps to drain before
// write() has to do so itself.
constexpr int64_t kUrgentLevel = 393216;
constexpr int64_t kMinChunk = 32768;
constexpr int64_t kUrgentChunk = 65536;
} // namespace

bool isDiskFull(const QString& folder)
{
    FileSystemInfo info;
    info.kind = 2;
    // A query that fails, or leaves kind at anything but 0, answers false: unknown space is not
    // reported as a full disk.
    if (!freeDiskSpace(info, folder) || info.kind != 0)
        return false;
    return int64_t(info.freeBytes) <= 0;
}

DownloadFileWriter::DownloadFileWriter(IDownloadWriterOwner* owner)
    : m_owner(owner)
    , m_flushTimer(this, &DownloadFileWriter::onFlushTimer)
    , m_urgentTimer(this, &DownloadFileWriter::onUrgentTimer)
{
}

DownloadFileWriter::~DownloadFileWriter()
{
    // With a file still open this asks the owner for its status, so the owner must outlive the
    // writer.
    close();
}

bool DownloadFileWriter::open()
{
    const QString folder = m_owner->writerFolder();
    if (!directoryExists(folder) && !createDirectory(folder))
        return false;
    auto file = std::make_unique<UniformDataHandler>();
    // The two strings are joined as they are, so the folder has to end with a separator. m_file
    // and m_failed change only after a successful open.
    if (!file->open(folder + m_owner->writerFileName(), IFile::Update, UniformDataHandler::OpenRule::CreateIfMissing))
        return false;
    m_file = std::move(file);
    m_failed = false;
    return true;
}

// The start identifies the part's buffer. The current offset is read when a buffer is begun or a
// block bypasses it, and write() does not advance it, so the caller must keep it up to date.
void DownloadFileWriter::setPart(uint64_t start, uint64_t current)
{
    m_currentKey = start;
    m_currentOffset = current;
}

WriteBuffer* DownloadFileWriter::bufferFor(uint64_t key) const
{
    for (const auto& buffer : m_buffers) {
        // A freed buffer keeps its old key, so the key alone would find stale ones.
        if (!buffer->m_isFree && buffer->m_key == key)
            return buffer.get();
    }
    return nullptr;
}

uint64_t DownloadFileWriter::flushedUpTo(uint64_t key, uint64_t fallback) const
{
    const WriteBuffer* buffer = bufferFor(key);
    return buffer && buffer->m_pending > 0 ? buffer->m_offset : fallback;
}

int64_t DownloadFileWriter::writeOut(WriteBuffer& buffer, int64_t limit)
{
    if (buffer.m_pending <= 0)
        return 0;
    // The limit is first brought between 32768 and the capacity, then cut to what is pending:
    // 10000 waiting bytes go out whole at a limit of 32768.
    const int64_t chunk = std::min(std::clamp(limit, kMinChunk, WriteBuffer::capacity), buffer.m_pending);
    // Seeks each time because all buffers share the file's one position. On failure the counters
    // stay unchanged, so a later call tries the same bytes at the same offset.
    if (!m_file || !m_file->seek(IFile::FromStart, int64_t(buffer.m_offset))
        || m_file->write(buffer.m_data.get() + buffer.m_written, chunk) != chunk)
        return -1;
    buffer.m_offset += uint64_t(chunk);
    buffer.m_written += chunk;
    buffer.m_pending -= chunk;
    // The room of written bytes is regained only when nothing is pending; until then they still
    // take up the head of the buffer.
    if (buffer.m_pending == 0)
        buffer.m_written = 0;
    return chunk;
}

int64_t DownloadFileWriter::flushPart()
{
    WriteBuffer* buffer = bufferFor(m_currentKey);
    if (!buffer)
        return 0;
    int64_t total = 0;
    while (buffer->m_pending > 0) {
        const int64_t n = writeOut(*buffer, WriteBuffer::capacity);
        if (n < 0)
            return -1;
        total += n;
    }
    // Freed only once it is empty, and kept in m_buffers for another part. The next write() then
    // starts a buffer at the current offset instead of going on from the old one.
    buffer->m_isFree = true;
    return total;
}

int64_t DownloadFileWriter::write(const char* data, int64_t length)
{
    if (!m_file || !data || length <= 0)
        return -1;
    // A block larger than a buffer goes straight to the file. Flushing first frees the part's
    // buffer, whose offset would otherwise lag behind after this write.
    if (length > WriteBuffer::capacity) {
        if (flushPart() < 0)
            return -1;
        if (!m_file->seek(IFile::FromStart, int64_t(m_currentOffset)) || m_file->write(data, length) != length)
            return -1;
        return length;
    }
    WriteBuffer* buffer = bufferFor(m_currentKey);
    if (!buffer) {
        for (const auto& candidate : m_buffers) {
            if (candidate->m_isFree) {
                buffer = candidate.get();
                break;
            }
        }
        if (!buffer) {
            auto fresh = std::unique_ptr<WriteBuffer>(new (std::nothrow) WriteBuffer);
            if (!fresh)
                return -1;
            fresh->m_data.reset(new (std::nothrow) char[WriteBuffer::capacity]);
            if (!fresh->m_data)
                return -1;
            buffer = fresh.get();
            // Added only when its memory exists, so each listed buffer has its full capacity.
            m_buffers.push_back(std::move(fresh));
        }
        buffer->m_isFree = false;
        buffer->m_key = m_currentKey;
        buffer->m_offset = m_currentOffset;
        buffer->m_written = 0;
        buffer->m_pending = 0;
    }
    // Written bytes count too: 65536 written, 400000 pending and 60000 new make 525536, over
    // 524288. Draining resets m_written, and the block then fits because it is no longer than the
    // capacity.
    if (buffer->m_written + buffer->m_pending + length > WriteBuffer::capacity) {
        while (buffer->m_pending > 0) {
            if (writeOut(*buffer, WriteBuffer::capacity) < 0)
                return -1;
        }
    }
    std::memcpy(buffer->m_data.get() + buffer->m_written + buffer->m_pending, data, size_t(length));
    buffer->m_pending += length;
    if (!m_flushTimer.isActive())
        m_flushTimer.startRepeating(flushInterval);
    if (buffer->m_written + buffer->m_pending > kUrgentLevel && !m_urgentTimer.isActive())
        m_urgentTimer.startOneShot(urgentInterval);
    return length;
}

void DownloadFileWriter::flushAllWith(int64_t limit)
{
    if (m_failed)
        return;
    for (const auto& buffer : m_buffers) {
        if (writeOut(*buffer, limit) < 0) {
            // Set before the owner is told, so later calls do nothing until open() succeeds. The
            // loop is left right after the callback, because an owner that calls close() there
            // empties m_buffers.
            m_failed = true;
            m_flushTimer.stop();
            m_urgentTimer.stop();
            const bool full = isDiskFull(m_owner->writerFolder());
            m_owner->writerFailed(4, full ? QStringLiteral("No Space Error") : QStringLiteral("File System Error"));
            return;
        }
    }
}

// Unlike flushPart() it leaves the buffers assigned to their parts, so writing can go on in them.
bool DownloadFileWriter::flushAll()
{
    for (const auto& buffer : m_buffers) {
        while (buffer->m_pending > 0) {
            if (writeOut(*buffer, WriteBuffer::capacity) < 0)
                return false;
        }
    }
    return true;
}

void DownloadFileWriter::onFlushTimer(Timer<DownloadFileWriter>*)
{
    // One chunk per buffer and tick, which bounds the work of each call.
    flushAllWith(kMinChunk);
}

void DownloadFileWriter::onUrgentTimer(Timer<DownloadFileWriter>*)
{
    // This timer fires once; a later write() arms it again if its buffer is still above the level.
    flushAllWith(kUrgentChunk);
}

void DownloadFileWriter::close()
{
    m_flushTimer.stop();
    m_urgentTimer.stop();
    if (m_file) {
        const uint32_t status = m_owner->writerStatus();
        // With status 4 or 5 the pending bytes are dropped instead of written.
        if (status != 4 && status != 5)
            flushAll();
        m_file->close();
        m_file.reset();
    }
    m_buffers.clear();
    m_currentKey = 0;
    m_currentOffset = 0;
}
