#include "browser/pages/PageFileWriter.h"

#include "foundation/files/WholeFileWriter.h"
#include "platform/ui/controls/ImageEncoding.h"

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
    enqueue([path, image = std::move(image)] {
        const QByteArray bytes = path.endsWith(QLatin1String(".jpg")) ? ui::imageJPEGRepresentation(image, 0.8) : ui::imagePNGRepresentation(image);
        if (!bytes.isEmpty())
            writeWholeFile(path, bytes);
    });
}

void PageFileWriter::enqueue(std::function<void()> job)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_jobs.push_back(std::move(job));
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
    m_wake.notify_one();
}

void PageFileWriter::flush()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void PageFileWriter::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
        if (m_jobs.empty())
            return;
        auto job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_busy = true;
        lock.unlock();
        job();
        lock.lock();
        m_busy = false;
        if (m_jobs.empty())
            m_idle.notify_all();
    }
}
