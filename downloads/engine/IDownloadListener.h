#pragma once

class DownloadTask;

// Told of every change of the download manager, on the main thread. Event
// codes: 0 progress, 3 proposed, 5 same URL listed, 6 file exists, 10 cannot
// resume, 13 running or done, 14 nothing to stop, 16 completed, 17 failed,
// 18 started, 19 suspended, 21 accepted, 22 deleted, 25 same file in a task.
class IDownloadListener {
public:
    virtual ~IDownloadListener() = default;
    // task null and flag 0: the lists changed (a queue file was written).
    virtual void onTaskProgress(DownloadTask* task, int flag) = 0;
    virtual void onTaskEvent(DownloadTask* task, int code) = 0;
};
