/*
 * Computes display values from the task's fields on every call and stores nothing, so two calls
 * may differ while the task runs.
 */
#include "downloads/ui/TaskState.h"

#include "downloads/engine/DownloadTask.h"
#include "platform/core/Clock.h"

#include <algorithm>

namespace {
constexpr double kStaleSpeedSeconds = 30;
}

// Percent becomes a fraction: 50 gives 0.5.
float TaskState::progress() const { return float(m_task->progressPercent() / 100.0); }
QString TaskState::fileName() const { return m_task->m_fileInfo.m_fileName.isNull() ? QString(QLatin1String("")) : m_task->m_fileInfo.m_fileName; }
QString TaskState::fullPath() const { return m_task->m_fileInfo.m_savePath.isNull() ? QString(QLatin1String("")) : m_task->m_fileInfo.m_savePath; }

float TaskState::speed() const
{
    // The task's last speed is not trusted once its sample is over 30 seconds old, so a stalled
    // transfer reads as 0.
    if (status() != 0 || platform::Clock::monotonic() - m_task->m_lastSampleTime > kStaleSpeedSeconds)
        return 0;
    return float(m_task->m_speed);
}

uint64_t TaskState::downloadedSize() const
{
    const uint64_t bytes = m_task->downloadedBytes();
    const uint64_t total = totalSize();
    // Capped so that 1050 bytes of 1000 show as 1000. A total of 0 sets no cap, or the size would
    // read 0.
    return total ? std::min(bytes, total) : bytes;
}

uint64_t TaskState::totalSize() const { return m_task->m_fileInfo.m_fileSize; }
// Negative time is raised to 0 first, since converting a negative double such as -5 to unsigned is
// undefined.
uint64_t TaskState::elapsedSeconds() const { return uint64_t(std::max(0.0, m_task->m_elapsedTime)); }
int TaskState::status() const { return m_task->m_queueIndex; }
