#pragma once
#include "downloads/engine/IDownloadListener.h"

class DownloadAgent;

// Hands the manager's reports to the download agent.
class DownloadListener : public IDownloadListener {
public:
    explicit DownloadListener(DownloadAgent* agent) : m_agent(agent) { }
    void onTaskProgress(DownloadTask* task, int flag) override;
    void onTaskEvent(DownloadTask* task, int code) override;

private:
    DownloadAgent* m_agent;
};
