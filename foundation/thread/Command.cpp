/*
 * Takes over a record made with new and deletes it on destruction.
 */
#include "foundation/thread/Command.h"

std::shared_ptr<Command> Command::commandWithThreadCmd(EngineCommand* record)
{
    return std::make_shared<Command>(record);
}

Command::Command(EngineCommand* record)
    : m_threadCmd(record)
{
}

Command::~Command()
{
    delete m_threadCmd;
}
