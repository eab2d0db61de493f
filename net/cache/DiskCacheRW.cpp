/*
 * Moves cache files between memory and disk, index files directly and body writes through a queue.
 * queueWrite adds a request and arms the timer; each firing runs at most one writeStep on the
 * front request, and the timer is armed again until the queue is empty. A body grows under its
 * partial name and is renamed when complete, so its own name does not show a half-written file.
 * Reads and queued writes share m_bodyHandler, which each step opens and closes for itself.
 */
#include "net/cache/DiskCacheRW.h"

#include "foundation/files/FilePaths.h"
#include "foundation/files/VqFileUtil.h"
#include "foundation/thread/CoreThreadContext.h"
#include "net/cache/IFileObserver.h"

#include <algorithm>
#include <cstdio>

DiskCacheRW::DiskCacheRW()
    : m_writeTimer(this, &DiskCacheRW::writeTimerFired)
{
}

// Unfinished writes are given up: their partial files go and no observer is told.
DiskCacheRW::~DiskCacheRW()
{
    m_writeTimer.stop();
    for (auto& request : m_queue)
        ::removeFile(partialPath(request->path));
}

bool DiskCacheRW::openIndex(const QString& path, int kind)
{
    // A replacement still open from an earlier call is dropped here without a commit.
    m_indexHandler.close();
    m_indexWriter.reset();
    m_indexWriteFailed = false;
    if (kind == 0) {
        m_indexHandler.open(path, IFile::Read);
        return true;
    }
    if (kind == 1) {
        auto writer = std::make_unique<WholeFileWriter>(path);
        if (writer->open())
            m_indexWriter = std::move(writer);
        return true;
    }
    return false;
}

int DiskCacheRW::readIndex(char* buffer, int length)
{
    if (!buffer || length <= 0)
        return -1;
    return int(m_indexHandler.read(buffer, length));
}

int DiskCacheRW::writeIndex(const char* buffer, int length)
{
    if (!buffer || length <= 0 || !m_indexWriter)
        return -1;
    if (!m_indexWriter->write(buffer, length)) {
        m_indexWriteFailed = true;
        return -1;
    }
    return length;
}

bool DiskCacheRW::closeIndex()
{
    m_indexHandler.close();
    if (!m_indexWriter)
        return !m_indexWriteFailed;
    // One failed writeIndex since openIndex is enough to skip the commit, so a truncated index
    // does not take the old one's place.
    const bool ok = !m_indexWriteFailed && m_indexWriter->commit();
    m_indexWriter.reset();
    return ok;
}

bool DiskCacheRW::openBody(const QString& path, int kind)
{
    m_bodyHandler.close();
    switch (kind) {
    case 0:
        return m_bodyHandler.open(path, IFile::Read);
    case 1:
        return m_bodyHandler.open(path, IFile::Write, UniformDataHandler::OpenRule::Recreate);
    case 3:
        return m_bodyHandler.open(path, IFile::Write);
    default:
        return false;
    }
}

int DiskCacheRW::readBody(char* buffer, int length)
{
    if (!buffer || length <= 0)
        return -1;
    return int(m_bodyHandler.read(buffer, length));
}

int DiskCacheRW::writeBody(const char* buffer, int length)
{
    if (!buffer || length <= 0)
        return -1;
    return int(m_bodyHandler.write(buffer, length));
}

bool DiskCacheRW::seekBodyToEnd()
{
    return m_bodyHandler.seek(IFile::FromEnd, 0);
}

void DiskCacheRW::closeBody()
{
    m_bodyHandler.close();
}

QByteArray DiskCacheRW::readAll(const QString& path)
{
    QByteArray bytes;
    if (path.isEmpty() || !openBody(path, 0))
        return bytes;
    if (m_readBuffer.empty())
        m_readBuffer.resize(kReadBufferSize);
    for (;;) {
        const int n = readBody(m_readBuffer.data(), kReadBufferSize);
        if (n <= 0)
            break;
        bytes.append(m_readBuffer.data(), n);
    }
    closeBody();
    return bytes;
}

bool DiskCacheRW::removeFile(const QString& path)
{
    return ::removeFile(path);
}

// The observer is kept as a plain pointer and must outlive the request or have it dropped.
bool DiskCacheRW::queueWrite(const QString& url, const QString& path, const QByteArray& data, IFileObserver* observer, bool chunked)
{
    if (path.isEmpty() || data.isEmpty())
        return false;
    auto request = std::make_unique<DiskCacheWriteRequest>();
    request->data = data;
    request->url = url;
    request->path = path;
    request->observer = observer;
    request->chunked = chunked;
    m_queue.push_back(std::move(request));
    // An armed timer is left alone, so a new request does not cut a busy delay short.
    if (!m_writeTimer.isActive())
        m_writeTimer.startOneShot(0);
    return true;
}

void DiskCacheRW::dropWrites(const QString& path)
{
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if ((*it)->path == path) {
            ::removeFile(partialPath(path));
            it = m_queue.erase(it);
        } else {
            ++it;
        }
    }
}

void DiskCacheRW::dropWritesUnder(const QString& folder)
{
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if ((*it)->path.startsWith(folder))
            it = m_queue.erase(it);
        else
            ++it;
    }
}

void DiskCacheRW::writeTimerFired(Timer<DiskCacheRW>*)
{
    // While the flag word is set nothing is written; the queue is looked at again after 0.15
    // seconds.
    if (CoreThreadContext::instance().flags() != 0) {
        if (!m_queue.empty())
            m_writeTimer.startOneShot(kBusyRetryDelay);
        return;
    }
    writeStep();
    // An observer told of a failure may have queued a write and armed the timer already.
    if (!m_queue.empty() && !m_writeTimer.isActive())
        m_writeTimer.startOneShot(0);
}

// Takes the request already out of the queue, so an observer that queues or drops writes in its
// callback does not disturb it. The request is freed on return.
void DiskCacheRW::fail(std::unique_ptr<DiskCacheWriteRequest> request)
{
    closeBody();
    ::removeFile(partialPath(request->path));
    if (request->observer)
        request->observer->fileWriteFailed(request->url);
}

// Writes one piece of the front request: a chunked body of 25000 bytes takes three steps of 10240,
// 10240 and 4520 bytes, an unchunked one a single step. Bodies are finished in queue order, as the
// front request stays until it is complete or fails.
void DiskCacheRW::writeStep()
{
    if (m_queue.empty())
        return;
    DiskCacheWriteRequest& request = *m_queue.front();
    if (request.data.isEmpty()) {
        m_queue.erase(m_queue.begin());
        return;
    }
    const uint32_t size = uint32_t(request.data.size());
    int kind = 1;
    uint32_t length = size;
    if (request.chunked) {
        if (request.written == 0) {
            length = std::min(kChunkSize, size);
        } else {
            // Kind 3 keeps the bytes already written, while kind 1 would start the file afresh.
            kind = 3;
            length = std::min(kChunkSize, size - request.written);
        }
    }

    const QString partial = partialPath(request.path);
    auto takeFront = [this] {
        std::unique_ptr<DiskCacheWriteRequest> front = std::move(m_queue.front());
        m_queue.erase(m_queue.begin());
        return front;
    };
    if (!openBody(partial, kind)) {
        fail(takeFront());
        return;
    }
    // The file was reopened for this step, so the position must be moved to the end before
    // appending.
    if (kind == 3 && !seekBodyToEnd()) {
        fail(takeFront());
        return;
    }
    const int n = writeBody(request.data.constData() + request.written, int(length));
    closeBody();
    if (n != int(length)) {
        fail(takeFront());
        return;
    }
    request.written += uint32_t(n);
    if (request.chunked && request.written < size)
        return;
    // Complete: only now does the body appear under its own name.
    if (std::rename(nativePath(partial).constData(), nativePath(request.path).constData()) != 0) {
        fail(takeFront());
        return;
    }
    // Frees the request, so the reference to it must not be used after this.
    takeFront();
}
