/*
 * Turns an event into a heap ShellCommand and posts it, through the window when there is one and
 * otherwise straight to the shell thread; a refused event's payload is freed here.
 */
#include "port/window/WindowEventSender.h"

#include "foundation/thread/ShellThread.h"
#include "platform/core/ThreadChecks.h"

bool WindowEventSender::post(wcmd::Id id, std::unique_ptr<Payload> payload, intptr_t value)
{
    platform::assertEngineThread();
    if (m_window && !m_window->hasHandler())
        return false;
    if (!m_window && !m_receiver)
        return false;
    auto* record = new ShellCommand;
    record->type = id;
    record->payload = std::move(payload);
    record->value = value;
    if (m_window) {
        m_window->postToShell(record);
    } else {
        record->handler = m_receiver;
        ShellThread::instance().post(record);
    }
    return true;
}
