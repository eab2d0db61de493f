#pragma once
#include <atomic>
#include <functional>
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

    // What waits behind a command, for a receiver that judges whether to
    // stop long work for it: a question that only reads state, a tile paint,
    // or anything else.
    enum class Kind { Work, StateQuestion, TilePaint };
    Kind kind() const { return m_kind; }
    void setKind(Kind kind) { m_kind = kind; }

    ReentryThreadHelper* sender() const { return m_sender; }
    // The helper that waits for this command (set by the wait itself, for
    // senders whose thread has no helper of its own).
    void setSender(ReentryThreadHelper* sender) { m_sender = sender; }
    // A receiver that answers later sets this and calls finished() itself.
    bool asyncResponse() const { return m_asyncResponse.load(); }
    void setAsyncResponse(bool value) { m_asyncResponse.store(value); }
    // Hands the command back to its sender's waiting thread; once the
    // sender has abandoned the command, releases it instead (released()).
    void finished();

    // The sender stops waiting for this command (its own stack is being torn
    // down). True when the command was not finished yet: the receiver side
    // then owns it and releases it once it lets go. False when the answer is
    // already in: the sender's wait completes as usual.
    bool abandon();
    bool isAbandoned() const { return m_state.load() == Abandoned; }

protected:
    // Runs once an abandoned command is finished by its receiver (on the
    // receiver's thread): frees what the sender left behind.
    virtual void released() { }

private:
    enum State { Pending, Finished, Abandoned };
    ReentryThreadHelper* m_sender;
    Kind m_kind = Kind::Work;
    std::atomic<bool> m_asyncResponse { false };
    std::atomic<int> m_state { Pending };
    // Keeps an abandoned command alive until its receiver lets go.
    std::shared_ptr<ReentryThreadCmd> m_self;
};

using ReentryThreadCmdPtr = std::shared_ptr<ReentryThreadCmd>;

// A plain call sent through a re-entrant wait (geometry and paint calls that
// bypass EngineCommand, bus deliveries, stopping a thread).
class FunctionCmd : public ReentryThreadCmd {
public:
    explicit FunctionCmd(std::function<void()> call)
        : m_call(std::move(call))
    {
    }
    void run() { if (m_call) m_call(); }

private:
    std::function<void()> m_call;
};

// Runs the commands a helper takes out of its queue, on the helper's thread.
class IReentryDelegate {
public:
    virtual ~IReentryDelegate() = default;
    virtual void processSyncCmd(const ReentryThreadCmdPtr& command) = 0;
};
