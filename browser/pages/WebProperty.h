#pragma once
#include <QString>
#include <atomic>
#include <mutex>

#include "platform/core/RefPtr.h"
#include "platform/ui/Image.h"

// The state record of one open page. Its agent writes it on the main thread
// (the page manager writes index and bActive); the visit-file writer reads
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
    bool bHomePage() const { return m_bHomePage; }
    void setBHomePage(bool v) { m_bHomePage = v; }
    bool bSafeUrl() const { return m_bSafeUrl; }
    void setBSafeUrl(bool v) { m_bSafeUrl = v; }
    bool bReadMode() const { return m_bReadMode; }
    void setBReadMode(bool v) { m_bReadMode = v; }
    bool bCanSupportReadMode() const { return m_bCanSupportReadMode; }
    void setBCanSupportReadMode(bool v) { m_bCanSupportReadMode = v; }
    bool bCanForward() const { return m_bCanForward; }
    void setBCanForward(bool v) { m_bCanForward = v; }
    bool bCanBackward() const { return m_bCanBackward; }
    void setBCanBackward(bool v) { m_bCanBackward = v; }
    bool bActive() const { return m_bActive; }
    void setBActive(bool v) { m_bActive = v; }
    float fProgress() const { return m_fProgress; }
    void setFProgress(float v) { m_fProgress = v; }
    int index() const { return m_index; }
    void setIndex(int v) { m_index = v; }

    // A new load: everything but tag, index, bActive and the history flags.
    void reset();

private:
    const int m_tag;
    mutable std::mutex m_lock;
    QString m_url;
    QString m_title;
    platform::RefPtr<ui::Image> m_icon;
    // Scalars are read one update old at worst from the writer's worker.
    std::atomic<int> m_state { 0 };
    std::atomic<bool> m_bHomePage { false };
    std::atomic<bool> m_bSafeUrl { false };
    std::atomic<bool> m_bReadMode { false };
    std::atomic<bool> m_bCanSupportReadMode { false };
    std::atomic<bool> m_bCanForward { false };
    std::atomic<bool> m_bCanBackward { false };
    std::atomic<bool> m_bActive { false };
    std::atomic<float> m_fProgress { 0.0f };
    std::atomic<int> m_index { 0 };
};

using WebPropertyPtr = platform::RefPtr<WebProperty>;
