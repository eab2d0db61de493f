#pragma once
#include "foundation/thread/OnePixelContext.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

class ShellThread;
class IThreadCmdHandler;

// The one object every thread shares: the core lock, the core mutex, the
// activity flag word, screen geometry and a few start-up pointers and strings.
// Created on first use, never destroyed.
class CoreThreadContext {
public:
    // Flag bits. While the word is non-zero, deferrable engine work waits.
    enum Flag : uint32_t {
        ScrollingFlag = 2,          // the page scrolls or decelerates
        PageCommandPendingFlag = 4, // a key, touch, mouse or load command is queued
        PaintingFlag = 8,           // a tile is being painted
        SyncCommandFlag = 16,       // a synchronous engine command is waiting
    };

    static CoreThreadContext& instance();

    // The recursive core lock. Helper-less synchronous senders hold it while
    // they wait, which keeps a second helper-less sender out (tryLock fails).
    void lock()
    {
        ++m_lockWaiters;
        m_coreLock.lock();
        --m_lockWaiters;
    }
    void unlock() { m_coreLock.unlock(); }
    // Threads inside lock() that do not have the lock yet (tests).
    int lockWaiters() const { return m_lockWaiters.load(); }
    bool tryLock() { return m_coreLock.try_lock(); }
    // The core mutex, taken by the command queue's critical pass only.
    std::mutex& coreMutex() { return m_coreMutex; }

    // The flag word is atomic: changing a bit never takes the core lock, so a
    // sender holding the lock while it waits cannot block the other side.
    uint32_t flags() const { return m_flags.load(std::memory_order_acquire); }
    void setFlags(uint32_t bits) { m_flags.fetch_or(bits, std::memory_order_acq_rel); }
    void clearFlags(uint32_t bits) { m_flags.fetch_and(~bits, std::memory_order_acq_rel); }
    void setScrollingFlag(bool scrolling);

    bool background() const { return m_background.load(); }
    void setBackground(bool background) { m_background.store(background); }

    ShellThread* shellThread() const { return m_shellThread.load(); }
    void setShellThread(ShellThread* thread) { m_shellThread.store(thread); }
    IThreadCmdHandler* contextMenuView() const { return m_contextMenuView.load(); }
    void setContextMenuView(IThreadCmdHandler* view) { m_contextMenuView.store(view); }

    float scale() const { return m_scale.load(); }
    void setScale(float scale) { m_scale.store(scale); }
    void setScreenSize(int width, int height);
    std::pair<int, int> screenSize() const;
    int shorterScreenSide() const;

    // Start-up strings; a missing key gives an empty (not null) string.
    void setParameters(const std::map<QString, QString>& parameters);
    QString parameter(const QString& key) const;

    // Made on the engine thread during the start-up handshake.
    OnePixelContext* onePixelContext() const { return m_onePixelContext.load(); }
    friend void createOnePixelContext(CoreThreadContext& context, int width, int height);

private:
    CoreThreadContext() = default;

    std::mutex m_coreMutex;
    std::atomic<bool> m_background { false };
    mutable std::mutex m_parametersMutex;
    std::map<QString, QString> m_parameters;
    std::atomic<ShellThread*> m_shellThread { nullptr };
    std::atomic<IThreadCmdHandler*> m_contextMenuView { nullptr };
    std::atomic<float> m_scale { 1.0f };
    std::atomic<uint64_t> m_screen { 0 }; // width in the high half, height in the low
    std::atomic<OnePixelContext*> m_onePixelContext { nullptr };
    std::recursive_mutex m_coreLock;
    std::atomic<int> m_lockWaiters { 0 };
    std::atomic<uint32_t> m_flags { 0 };
};

// On the engine thread: makes the one-pixel context for the given screen size.
void createOnePixelContext(CoreThreadContext& context, int width, int height);
