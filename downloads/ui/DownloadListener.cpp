/*
 * Passes each manager report on to the agent, dropping only the progress flag.
 */
#include "downloads/ui/DownloadListener.h"

#include "downloads/ui/DownloadAgent.h"

void DownloadListener::onTaskProgress(DownloadTask* task, int)
{
    m_agent->onTaskProgress(task);
}

void DownloadListener::onTaskEvent(DownloadTask* task, int code)
{
    m_agent->onTaskEvent(task, code);
}
