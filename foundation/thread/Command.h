#pragma once
#include "foundation/thread/EngineCommand.h"
#include "foundation/thread/ReentryThreadCmd.h"

#include <functional>
#include <memory>

// Carries one EngineCommand across threads and owns it: the record is deleted
// (its payload is never touched) when the last reference goes away.
class Command : public ReentryThreadCmd {
public:
    static std::shared_ptr<Command> commandWithThreadCmd(EngineCommand* record);
    explicit Command(EngineCommand* record);
    ~Command() override;

    EngineCommand* threadCmd() const { return m_threadCmd; }
    void* cmd() const override { return m_threadCmd; }

private:
    EngineCommand* m_threadCmd;
};

// A plain call sent through a re-entrant wait (geometry and paint calls that
// bypass EngineCommand).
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
