#pragma once
#include "port/window/IWindowHandler.h"

#include <mutex>

// An engine window's pointer to its tab's handler. The tab may go while the
// engine is held by a page's script (its window is closed later, in order):
// it clears the slot first, and the engine side reaches the handler only
// under the slot's lock, so it never calls into a handler that has gone.
class WindowHandlerSlot {
public:
    explicit WindowHandlerSlot(IWindowHandler* handler)
        : m_handler(handler)
    {
    }
    // Any thread; after it, the handler is never called again.
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_handler = nullptr;
    }
    bool present() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_handler != nullptr;
    }
    IThreadCmdHandler* commandHandler() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_handler ? m_handler->commandHandler() : nullptr;
    }
    bool isFocused() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_handler && m_handler->isFocused();
    }

private:
    mutable std::mutex m_mutex;
    IWindowHandler* m_handler;
};
