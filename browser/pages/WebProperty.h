#pragma once
#include <QString>
#include <atomic>
#include <mutex>

#include "platform/core/RefPtr.h"
#include "platform/ui/Image.h"

// The state record of one open page. Its agent writes it on the main thread
// (the page manager writes index and isActive); the visit-file writer reads
// url and title from a worker, so the three object fields are guarded.
class WebProperty : public platform::RefCounted {
public:
    explicit WebProperty(int tag) : m_tag(tag) { }
    static platform::RefPtr<WebProperty> initWithTag(int tag) { return platform::makeRef<WebProperty>(tag); }

    int tag() const { return m_tag; }

    QString url() const { std::lock_guard<std::mutex> lock(m_lock); return m_url; }
    void setUrl(const QString& url) { std::lock_guard<std::mutex> lock(m_lock); m_url = url; }
    QString title() const { std::lock_guard<std::mutex> lock(m_lock); return m_title; }
    void setTitle(const QString& title) { std::lock_guard<std::mutex> lock(m_lock); m_title = title; }
    platform::RefPtr<ui::Image> icon() const { std::lock_guard<std::mutex> lock(m_lock); return m_icon; }
    void setIcon(platform::RefPtr<ui::Image> icon) { std::lock_guard<std::mutex> lock(m_lock); m_icon = std::move(icon); }

    int state() const { return m_state; }
    void setState(int state) { m_state = state; }
    bool isHomePage() const { return m_homePage; }
    void setHomePage(bool v) { m_homePage = v; }
    bool isSafeUrl() const { return m_safeUrl; }
    void setSafeUrl(bool v) { m_safeUrl = v; }
    bool isReadMode() const { return m_readMode; }
    void setReadMode(bool v) { m_readMode = v; }
    bool canSupportReadMode() const { return m_canSupportReadMode; }
    void setCanSupportReadMode(bool v) { m_canSupportReadMode = v; }
    bool canGoForward() const { return m_canGoForward; }
    void setCanGoForward(bool v) { m_canGoForward = v; }
    bool canGoBack() const { return m_canGoBack; }
    void setCanGoBack(bool v) { m_canGoBack = v; }
    bool isActive() const { return m_active; }
    void setActive(bool v) { m_active = v; }
    float progress() const { return m_progress; }
    void setProgress(float v) { m_progress = v; }
    int index() const { return m_index; }
    void setIndex(int v) { m_index = v; }

    // A new load: everything but tag, index, isActive and the history flags.
    void reset();

private:
    const int m_tag;
    mutable std::mutex m_lock;
    QString m_url;
    QString m_title;
    platform::RefPtr<ui::Image> m_icon;
    // Scalars are read one update old at worst from the writer's worker.
    std::atomic<int> m_state { 0 };
    std::atomic<bool> m_homePage { false };
    std::atomic<bool> m_safeUrl { false };
    std::atomic<bool> m_readMode { false };
    std::atomic<bool> m_canSupportReadMode { false };
    std::atomic<bool> m_canGoForward { false };
    std::atomic<bool> m_canGoBack { false };
    std::atomic<bool> m_active { false };
    std::atomic<float> m_progress { 0.0f };
    std::atomic<int> m_index { 0 };
};

using WebPropertyPtr = platform::RefPtr<WebProperty>;
