/*
 * Queues file writes and runs them on one worker thread, started by the first request. Bytes go
 * straight to m_jobs; pictures wait in m_images until due, then become jobs that encode and write.
 * m_mutex guards both queues and the flags, but is released while a job runs. m_wake tells the
 * worker of new work, and m_idle tells callers blocked in removeFile, settle or flush to check
 * again.
 */
#include "browser/pages/PageFileWriter.h"

#include "foundation/files/WholeFileWriter.h"
#include "platform/ui/controls/ImageEncoding.h"

#include <QFile>
#include <algorithm>

namespace {

void encodeAndWrite(const QString& path, const QImage& image)
{
    const QByteArray bytes = path.endsWith(QLatin1String(".jpg")) ? ui::imageJPEGRepresentation(image, 0.8) : ui::imagePNGRepresentation(image);
    // An encoding that yields no bytes leaves the file on disk as it was.
    if (!bytes.isEmpty())
        writeWholeFile(path, bytes);
}

} // namespace

PageFileWriter& PageFileWriter::instance()
{
    static PageFileWriter writer;
    return writer;
}

// Pending writes still run: run() returns on m_stop once both queues are empty, and m_stop makes
// waiting pictures due at once. The thread is not joinable if nothing was ever queued.
PageFileWriter::~PageFileWriter()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void PageFileWriter::writeFile(const QString& path, QByteArray bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    enqueueLocked({ path, [path, bytes = std::move(bytes)] { writeWholeFile(path, bytes); } });
}

void PageFileWriter::writeImage(const QString& path, QImage image)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto waiting = std::find_if(m_images.begin(), m_images.end(), [&](const WaitingImage& w) { return w.path == path; });
    // The old due time stays, so a stream of new pictures cannot postpone the write: with a 500 ms
    // delay, pictures at 0 and 400 ms give one write of the second, due at 500.
    if (waiting != m_images.end()) {
        waiting->image = std::move(image); // written when the first was due
        return;
    }
    m_images.push_back({ path, std::move(image), std::chrono::steady_clock::now() + m_imageDelay });
    // An empty job queues nothing but starts or wakes the worker, which must work out its next
    // deadline.
    enqueueLocked({});
}

void PageFileWriter::enqueueLocked(Job job)
{
    if (job.run)
        m_jobs.push_back(std::move(job));
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
    m_wake.notify_one();
}

bool PageFileWriter::removeFile(const QString& path)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Whatever is still to be written of it would only bring it back.
        m_images.erase(std::remove_if(m_images.begin(), m_images.end(), [&](const WaitingImage& w) { return w.path == path; }), m_images.end());
        m_jobs.erase(std::remove_if(m_jobs.begin(), m_jobs.end(), [&](const Job& j) { return j.path == path; }), m_jobs.end());
        // A job under way has left m_jobs and cannot be dropped; deleting before it ends would let
        // it write the file again.
        m_idle.wait(lock, [&] { return !m_busy || m_current != path; });
    }
    if (QFile::exists(path))
        QFile::remove(path);
    return !QFile::exists(path);
}

bool PageFileWriter::writesPendingLocked(const QString& path) const
{
    if (m_busy && m_current == path)
        return true;
    return std::any_of(m_jobs.begin(), m_jobs.end(), [&](const Job& j) { return j.path == path; })
        || std::any_of(m_images.begin(), m_images.end(), [&](const WaitingImage& w) { return w.path == path; });
}

void PageFileWriter::settle(const QString& path)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    takeDueImagesLocked(false, path);
    m_wake.notify_one();
    m_idle.wait(lock, [&] { return !writesPendingLocked(path); });
}

void PageFileWriter::flush()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // A count, not a flag, so that one flush ending does not cancel the hurry of another.
    ++m_hurry;
    m_wake.notify_one();
    m_idle.wait(lock, [this] { return m_jobs.empty() && m_images.empty() && !m_busy; });
    --m_hurry;
}

void PageFileWriter::setImageDelay(std::chrono::milliseconds delay)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_imageDelay = delay;
}

void PageFileWriter::takeDueImagesLocked(bool all, const QString& path)
{
    const auto now = std::chrono::steady_clock::now();
    for (auto it = m_images.begin(); it != m_images.end();) {
        if (all || it->due <= now || (!path.isEmpty() && it->path == path)) {
            m_jobs.push_back({ it->path, [path = it->path, image = std::move(it->image)] { encodeAndWrite(path, image); } });
            it = m_images.erase(it);
        } else {
            ++it;
        }
    }
}

void PageFileWriter::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        takeDueImagesLocked(m_stop || m_hurry > 0);
        if (m_jobs.empty()) {
            m_idle.notify_all();
            if (m_images.empty()) {
                if (m_stop)
                    return;
                m_wake.wait(lock);
            } else {
                // Not simply the front: setImageDelay can give a later picture an earlier
                // deadline.
                const auto due = std::min_element(m_images.begin(), m_images.end(), [](const WaitingImage& a, const WaitingImage& b) { return a.due < b.due; })->due;
                m_wake.wait_until(lock, due);
            }
            continue;
        }
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Set before the lock is released, so there is no moment when the write is in neither
        // m_jobs nor m_current and removeFile or settle would miss it.
        m_busy = true;
        m_current = job.path;
        lock.unlock();
        job.run();
        lock.lock();
        m_busy = false;
        m_current.clear();
        m_idle.notify_all();
    }
}
