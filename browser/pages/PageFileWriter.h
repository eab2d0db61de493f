#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Writes the pages' visit and thumbnail files off the main thread, one job
// after another, so a page's later save never lands before an earlier one.
// Each job gets its own copy of what it writes and no reference to a page.
// A thumbnail waits a moment before it is encoded: a newer picture of the
// same file taken meanwhile replaces it (a load's first full paint and the
// one after it finished are encoded once when they come close together).
class PageFileWriter {
public:
    static constexpr std::chrono::milliseconds kImageDelay { 500 };

    static PageFileWriter& instance();

    // Encodes nothing: the bytes are written whole through a renamed temporary file.
    void writeFile(const QString& path, QByteArray bytes);
    // JPEG at 0.8 for ".jpg", PNG otherwise, encoded on the worker.
    void writeImage(const QString& path, QImage image);
    // Deletes the file. Its waiting and queued writes are dropped and one
    // under way is waited for; another file's never is. True when it is gone.
    bool removeFile(const QString& path);
    // Returns once the file's writes asked for so far are on disk (a waiting
    // picture is encoded at once), before it is read.
    void settle(const QString& path);
    // Returns once every job queued so far has run, waiting pictures
    // included (tests and teardown).
    void flush();
    // Tests hold pictures longer, to see what a call waits for.
    void setImageDelay(std::chrono::milliseconds delay);

private:
    struct Job {
        QString path;
        std::function<void()> run;
    };
    struct WaitingImage {
        QString path;
        QImage image;
        std::chrono::steady_clock::time_point due;
    };

    PageFileWriter() = default;
    ~PageFileWriter();
    void enqueueLocked(Job job);
    void run();
    // Moves the pictures that are due (all when hurried, or the one file's) to the jobs.
    void takeDueImagesLocked(bool all, const QString& path = QString());
    bool writesPendingLocked(const QString& path) const;

    std::mutex m_mutex;
    std::condition_variable m_wake, m_idle;
    std::deque<Job> m_jobs;
    std::deque<WaitingImage> m_images; // in the order first asked for
    std::thread m_thread;
    QString m_current; // the file the job under way writes
    std::chrono::milliseconds m_imageDelay = kImageDelay;
    int m_hurry = 0; // flushes waiting
    bool m_busy = false;
    bool m_stop = false;
};
