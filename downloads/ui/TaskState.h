#pragma once
#include <QString>
#include <cstdint>

class DownloadTask;

// A read-through view of one task for the download screens; valid only while
// its task exists (the agent rebuilds its lists after every change).
class TaskState {
public:
    explicit TaskState(DownloadTask* task) : m_task(task) { }

    DownloadTask* task() const { return m_task; }
    float progress() const;
    QString fileName() const;
    // The folder, ending with "/".
    QString fullPath() const;
    // Bytes per second; 0 unless running with a sample at most 30 s old.
    float speed() const;
    uint64_t downloadedSize() const;
    uint64_t totalSize() const;
    uint64_t elapsedSeconds() const;
    // The manager's list: 0 running, 1 waiting, 2 suspended, 3 in trouble, 4 completed.
    int status() const;

private:
    DownloadTask* m_task;
};
