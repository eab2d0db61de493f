/*
 * Keeps an ordered list of tasks and stores it as a text file with one line per task. Each task
 * carries its own index and queue number; adding and removing keep them in step with the list, and
 * remove() depends on that. The queue owns the tasks it lists: the destructor and deleteAll()
 * delete them, while remove(), removeLast() and appendAll() only let go of the pointers. Lookups
 * are linear scans that return null when nothing fits.
 */
#include "downloads/engine/DownloadTaskQueue.h"
#include "downloads/engine/DownloadTask.h"
#include "foundation/files/TextFileReader.h"
#include "foundation/files/VqFileUtil.h"
#include "foundation/files/WholeFileWriter.h"

#include <QFile>

DownloadTaskQueue::DownloadTaskQueue(int number, const QString& path)
    : m_number(number)
{
    m_file.m_path = path;
}

DownloadTaskQueue::~DownloadTaskQueue()
{
    // Deleting a task also stops it but leaves its file on disk.
    for (DownloadTask* task : m_tasks)
        delete task;
}

void DownloadTaskQueue::renumber()
{
    for (size_t i = 0; i < m_tasks.size(); ++i) {
        m_tasks[i]->m_position = uint32_t(i);
        m_tasks[i]->m_queueIndex = m_number;
    }
}

DownloadTask* DownloadTaskQueue::taskAt(size_t position) const
{
    return position < m_tasks.size() ? m_tasks[position] : nullptr;
}

bool DownloadTaskQueue::append(DownloadTask* task)
{
    if (!task)
        return false;
    // The size before the push is the index the task is about to get.
    task->m_position = uint32_t(m_tasks.size());
    task->m_queueIndex = m_number;
    m_tasks.push_back(task);
    return true;
}

void DownloadTaskQueue::insertFront(DownloadTask* task)
{
    if (!task)
        return;
    m_tasks.insert(m_tasks.begin(), task);
    // Every later task moved by one, so all stored positions must be rewritten.
    renumber();
}

bool DownloadTaskQueue::appendAll(DownloadTaskQueue& other)
{
    // Appending a queue to itself would grow the list while it is being walked, and the clear
    // below would then lose every task.
    if (&other == this)
        return false;
    for (DownloadTask* task : other.m_tasks)
        append(task);
    // Cleared without deleting, since the tasks now belong to this queue.
    other.m_tasks.clear();
    return true;
}

bool DownloadTaskQueue::remove(DownloadTask* task)
{
    // The stored position finds the task without a search, and comparing the pointer rejects a
    // task from another queue or one with a stale position. After success the caller is
    // responsible for the task.
    if (!task || task->m_position >= m_tasks.size() || m_tasks[task->m_position] != task)
        return false;
    m_tasks.erase(m_tasks.begin() + task->m_position);
    renumber();
    return true;
}

bool DownloadTaskQueue::removeLast()
{
    if (m_tasks.empty())
        return false;
    // The pointer is dropped, not deleted; earlier positions stay valid, so no renumbering is
    // needed.
    m_tasks.pop_back();
    return true;
}

void DownloadTaskQueue::stopAll()
{
    for (DownloadTask* task : m_tasks)
        task->stop(false);
}

void DownloadTaskQueue::deleteAll(bool deleteFiles)
{
    std::vector<DownloadTask*> tasks;
    // The queue is already empty while tasks are stopped and deleted, so anything that looks at it
    // meanwhile finds no dying task. stop() runs first because the destructor alone would keep the
    // files.
    tasks.swap(m_tasks);
    for (DownloadTask* task : tasks) {
        task->stop(deleteFiles);
        delete task;
    }
}

template<typename Value, typename Better>
DownloadTask* DownloadTaskQueue::extreme(Value value, Better better) const
{
    if (m_tasks.empty())
        return nullptr;
    // The search starts from the last task and replaces it only for a strictly better value. For
    // the highest of 40, 70, 70 the last task wins; for 70, 70, 40 the first does.
    DownloadTask* candidate = m_tasks.back();
    for (DownloadTask* task : m_tasks) {
        if (better(value(task), value(candidate)))
            candidate = task;
    }
    return candidate;
}

namespace {
uint64_t percentOf(const DownloadTask* task) { return uint64_t(task->progressPercent()); }
// An unknown size is 0, so smallestSize() prefers such tasks.
uint64_t sizeOf(const DownloadTask* task) { return task->m_fileInfo.m_fileSize; }
bool greater(uint64_t a, uint64_t b) { return a > b; }
bool smaller(uint64_t a, uint64_t b) { return a < b; }
} // namespace

DownloadTask* DownloadTaskQueue::highestPercent() const { return extreme(percentOf, greater); }
DownloadTask* DownloadTaskQueue::lowestPercent() const { return extreme(percentOf, smaller); }
DownloadTask* DownloadTaskQueue::largestSize() const { return extreme(sizeOf, greater); }
DownloadTask* DownloadTaskQueue::smallestSize() const { return extreme(sizeOf, smaller); }

// The skipped task lets a caller look for others with its own URL without finding itself.
DownloadTask* DownloadTaskQueue::findByUrl(const QString& url, const DownloadTask* skip) const
{
    if (url.isEmpty())
        return nullptr;
    for (DownloadTask* task : m_tasks) {
        if (task != skip && task->effectiveUrl() == url)
            return task;
    }
    return nullptr;
}

DownloadTask* DownloadTaskQueue::findByPath(const QString& path, const DownloadTask* skip) const
{
    if (path.isEmpty())
        return nullptr;
    for (DownloadTask* task : m_tasks) {
        // A task whose name is still unknown claims no file.
        if (task != skip && !task->m_fileInfo.m_fileName.isEmpty() && task->fullPath() == path)
            return task;
    }
    return nullptr;
}

// Unlike the searches above this has no task to skip, so one already in the queue counts itself.
int DownloadTaskQueue::countSameUrl(const QString& url) const
{
    int count = 0;
    for (const DownloadTask* task : m_tasks)
        count += task->effectiveUrl() == url ? 1 : 0;
    return count;
}

int DownloadTaskQueue::countSamePost(const QString& url, const QString& body) const
{
    int count = 0;
    for (const DownloadTask* task : m_tasks)
        count += task->m_isPost && task->effectiveUrl() == url && task->m_postBody == body ? 1 : 0;
    return count;
}

bool DownloadTaskQueue::save() const
{
    // The whole text is built in memory and handed over in one write, in list order, which load()
    // restores.
    QByteArray bytes;
    for (const DownloadTask* task : m_tasks) {
        const QString line = task->serialize();
        if (line.isEmpty())
            continue; // a text it cannot carry: the task stays in memory only
        bytes += line.toUtf8();
        bytes += '\n';
    }
    return writeWholeFile(m_file.m_path, bytes);
}

bool DownloadTaskQueue::load(uint32_t& maxId)
{
    TextFileReader reader(m_file.m_path);
    if (!reader.open()) {
        // Made empty without a synced write: an empty list lost to a crash
        // reads as the missing one did (five synced writes held the first start).
        QFile empty(m_file.m_path);
        return empty.open(QIODevice::WriteOnly);
    }
    QString line;
    while (reader.readTextLine(line) >= 0) {
        if (line.endsWith(QLatin1Char('\n')))
            line.chop(1);
        // A fresh task per line: nothing of a bad line reaches the next.
        auto* task = new DownloadTask;
        if (!task->parse(line)) {
            delete task;
            line.clear();
            continue;
        }
        line.clear();
        append(task);
        // Only ever raised, so one variable can be passed through several queues to find the
        // highest id in use.
        if (task->m_id > maxId)
            maxId = task->m_id;
    }
    reader.close();
    return true;
}
