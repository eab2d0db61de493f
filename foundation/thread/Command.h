#pragma once
#include "foundation/thread/EngineCommand.h"
#include "foundation/thread/ReentryThreadCmd.h"

#include <functional>
#include <memory>

// Carries one EngineCommand across threads and owns it: the record is deleted
// with what it still owns when the last reference goes away.
class Command : public ReentryThreadCmd {
public:
    static std::shared_ptr<Command> commandWithThreadCmd(EngineCommand* record);
    explicit Command(EngineCommand* record);
    ~Command() override;

    EngineCommand* threadCmd() const { return m_threadCmd; }

private:
    EngineCommand* m_threadCmd;
};
