#pragma once
#include <QString>
#include <cstdint>
#include <vector>

class DownloadTask;

// The file of one queue: one line per task.
struct TaskListFile {
    QString m_path;
};

// One of the manager's five ordered queues. It owns its tasks and keeps each
// task's queue number and position. Main thread only.
class DownloadTaskQueue {
public:
    DownloadTaskQueue(int number, const QString& path);
    ~DownloadTaskQueue();
    DownloadTaskQueue(const DownloadTaskQueue&) = delete;
    DownloadTaskQueue& operator=(const DownloadTaskQueue&) = delete;

    int number() const { return m_number; }
    size_t size() const { return m_tasks.size(); }
    bool isEmpty() const { return m_tasks.empty(); }
    const std::vector<DownloadTask*>& tasks() const { return m_tasks; }
    const QString& path() const { return m_file.m_path; }

    DownloadTask* taskAt(size_t position) const;
    bool append(DownloadTask* task);
    void insertFront(DownloadTask* task);
    bool appendAll(DownloadTaskQueue& other);
    bool remove(DownloadTask* task);
    bool removeLast();
    void stopAll();
    void deleteAll(bool deleteFiles);

    DownloadTask* highestPercent() const;
    DownloadTask* lowestPercent() const;
    DownloadTask* largestSize() const;
    DownloadTask* smallestSize() const;
    DownloadTask* findByUrl(const QString& url, const DownloadTask* skip) const;
    DownloadTask* findByPath(const QString& path, const DownloadTask* skip) const;
    int countSameUrl(const QString& url) const;
    int countSamePost(const QString& url, const QString& body) const;

    bool save() const;
    // Appends the file's tasks; raises maxId to the largest id read.
    bool load(uint32_t& maxId);

private:
    void renumber();
    template<typename Value, typename Better>
    DownloadTask* extreme(Value value, Better better) const;

    int m_number;
    std::vector<DownloadTask*> m_tasks;
    TaskListFile m_file;
};
