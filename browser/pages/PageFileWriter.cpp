#include "browser/pages/PageFileWriter.h"

#include "foundation/files/WholeFileWriter.h"
#include "platform/ui/controls/ImageEncoding.h"

#include <algorithm>

namespace {

void encodeAndWrite(const QString& path, const QImage& image)
{
    const QByteArray bytes = path.endsWith(QLatin1String(".jpg")) ? ui::imageJPEGRepresentation(image, 0.8) : ui::imagePNGRepresentation(image);
    if (!bytes.isEmpty())
        writeWholeFile(path, bytes);
}

} // namespace

PageFileWriter& PageFileWriter::instance()
{
    static PageFileWriter writer;
    return writer;
}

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
    enqueue([path, bytes = std::move(bytes)] { writeWholeFile(path, bytes); });
}

void PageFileWriter::writeImage(const QString& path, QImage image)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto waiting = std::find_if(m_images.begin(), m_images.end(), [&](const WaitingImage& w) { return w.path == path; });
    if (waiting != m_images.end()) {
        waiting->image = std::move(image); // written when the first was due
        return;
    }
    m_images.push_back({ path, std::move(image), std::chrono::steady_clock::now() + kImageDelay });
    startLocked();
}

void PageFileWriter::enqueue(std::function<void()> job)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_jobs.push_back(std::move(job));
    startLocked();
}

void PageFileWriter::startLocked()
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
    m_wake.notify_one();
}

void PageFileWriter::flush()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_hurry;
    m_wake.notify_one();
    m_idle.wait(lock, [this] { return m_jobs.empty() && m_images.empty() && !m_busy; });
    --m_hurry;
}

void PageFileWriter::takeDueImagesLocked(bool all)
{
    const auto now = std::chrono::steady_clock::now();
    while (!m_images.empty() && (all || m_images.front().due <= now)) {
        WaitingImage w = std::move(m_images.front());
        m_images.pop_front();
        m_jobs.push_back([path = std::move(w.path), image = std::move(w.image)] { encodeAndWrite(path, image); });
    }
}

void PageFileWriter::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        takeDueImagesLocked(m_stop || m_hurry > 0);
        if (m_jobs.empty()) {
            if (m_images.empty()) {
                m_idle.notify_all();
                if (m_stop)
                    return;
                m_wake.wait(lock);
            } else {
                m_wake.wait_until(lock, m_images.front().due);
            }
            continue;
        }
        auto job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_busy = true;
        lock.unlock();
        job();
        lock.lock();
        m_busy = false;
    }
}
