/*
 * Writes each noted shell call as a line under a mutex, and picks between registered services and
 * this recorder through an atomic pointer. The note method locks for itself, so no caller may hold
 * the mutex already.
 */
#include "webview/view/WebViewShellServices.h"

#include <atomic>

void RecordingShellServices::note(const QString& line)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(line);
}

void RecordingShellServices::addVisitedUrl(const QString& url, bool documentFlag, bool readAhead)
{
    note(QStringLiteral("visited %1 %2 %3").arg(url).arg(int(documentFlag)).arg(int(readAhead)));
}

void RecordingShellServices::setPluginCrashMarker(bool set)
{
    note(QStringLiteral("crashMarker %1").arg(int(set)));
}

void RecordingShellServices::dismissContextMenu()
{
    note(QStringLiteral("dismissContextMenu"));
}

void RecordingShellServices::setNetworkActivityIndicatorVisible(bool visible)
{
    // Also kept as a flag, so the present state can be read without searching the lines.
    m_indicator = visible;
    note(QStringLiteral("networkIndicator %1").arg(int(visible)));
}

void RecordingShellServices::showAlert(const QString&, const QString& message, const QString&)
{
    // The message alone is recorded; title and button text are dropped.
    note(QStringLiteral("alert %1").arg(message));
}

QStringList RecordingShellServices::calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

void RecordingShellServices::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Empties the lines but leaves the indicator flag, menu size and slot as they were.
    m_calls.clear();
}

namespace WebViewShellServices {

namespace {
// Not owned, so registered services must stay alive until they are replaced.
std::atomic<IWebViewShellServices*> g_services { nullptr };
}

RecordingShellServices& recorder()
{
    static RecordingShellServices services;
    return services;
}

IWebViewShellServices& get()
{
    IWebViewShellServices* services = g_services.load();
    return services ? *services : recorder();
}

IWebViewShellServices* set(IWebViewShellServices* services)
{
    // Returns null when the recorder was in use; passing that null back selects the recorder
    // again.
    return g_services.exchange(services);
}

} // namespace WebViewShellServices
