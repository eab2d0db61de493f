/*
 * Drives the statistics agent from bus commands. The agent pointer is null until "Global.launch"
 * sets it, so commands that come earlier are dropped.
 */
#include "browser/services/StatsController.h"
#include "services/stats/StatsAgent.h"

StatsController::~StatsController()
{
    // The agent is not owned here: the service is ended if it still runs, but nothing is deleted.
    if (m_statsAgent && m_statsAgent->isRunning())
        m_statsAgent->endService();
}

void StatsController::handleMessage(const CommandMessage& message)
{
    const QString command = message.command();
    if (command == QLatin1String("Global.launch")) {
        if (!m_statsAgent)
            m_statsAgent = &StatsAgent::standardStatsAgent();
        return;
    }
    if (!m_statsAgent)
        return;
    if (command == QLatin1String("Stats.FunState"))
        m_statsAgent->addNeedFunStateStats();
    else if (command == QLatin1String("Rezud.enterBack"))
        m_statsAgent->endService();
    else if (command == QLatin1String("Rezud.enterFore"))
        m_statsAgent->startService();
}
