/*
 * Passes each call on to the single StatsService, so the agent holds no state and "running" means
 * that the service exists.
 */
#include "services/stats/StatsAgent.h"
#include "services/stats/StatsService.h"

StatsAgent& StatsAgent::standardStatsAgent()
{
    static StatsAgent* agent = new StatsAgent; // kept to the end of the process
    return *agent;
}

void StatsAgent::startService()
{
    StatsService::instance();
}

void StatsAgent::endService()
{
    // Saving comes first, since the service's destructor does not save.
    StatsService::instance()->endService();
    StatsService::destroyInstance();
}

void StatsAgent::addNeedFunStateStats()
{
    StatsService::instance()->countFunStates();
}

bool StatsAgent::isRunning() const
{
    return StatsService::existingInstance() != nullptr;
}
