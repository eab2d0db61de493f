#pragma once
#include <atomic>
#include <memory>

class ReentryThreadHelper;

// A command that crosses threads through a ReentryThreadHelper. Shared
// ownership stands for the platform's reference counting: the queues of both
// helpers hold a reference while the command is in them.
class ReentryThreadCmd : public std::enable_shared_from_this<ReentryThreadCmd> {
public:
    // Records the calling thread's helper as the sender (null without one).
    ReentryThreadCmd();
    virtual ~ReentryThreadCmd() = default;
    ReentryThreadCmd(const ReentryThreadCmd&) = delete;
    ReentryThreadCmd& operator=(const ReentryThreadCmd&) = delete;

    // The record carried; null in the base.
    virtual void* cmd() const { return nullptr; }

    ReentryThreadHelper* sender() const { return m_sender; }
    // A receiver that answers later sets this and calls finished() itself.
    bool asyncResponse() const { return m_asyncResponse.load(); }
    void setAsyncResponse(bool value) { m_asyncResponse.store(value); }
    // Hands the command back to its sender's waiting thread.
    void finished();

private:
    ReentryThreadHelper* m_sender;
    std::atomic<bool> m_asyncResponse { false };
};

using ReentryThreadCmdPtr = std::shared_ptr<ReentryThreadCmd>;

// Runs the commands a helper takes out of its queue, on the helper's thread.
class IReentryDelegate {
public:
    virtual ~IReentryDelegate() = default;
    virtual void processSyncCmd(const ReentryThreadCmdPtr& command) = 0;
};
