#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Writes the pages' visit and thumbnail files off the main thread, one job
// after another, so a page's later save never lands before an earlier one.
// Each job gets its own copy of what it writes and no reference to a page.
class PageFileWriter {
public:
    static PageFileWriter& instance();

    // Encodes nothing: the bytes are written whole through a renamed temporary file.
    void writeFile(const QString& path, QByteArray bytes);
    // JPEG at 0.8 for ".jpg", PNG otherwise, encoded on the worker.
    void writeImage(const QString& path, QImage image);
    // Returns once every job queued so far has run (tests and teardown).
    void flush();

private:
    PageFileWriter() = default;
    ~PageFileWriter();
    void enqueue(std::function<void()> job);
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake, m_idle;
    std::deque<std::function<void()>> m_jobs;
    std::thread m_thread;
    bool m_busy = false;
    bool m_stop = false;
};
