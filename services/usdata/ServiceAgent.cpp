/*
 * Gives page agents one shared way to the user-data service, and drops the update check when that
 * service is gone.
 */
#include "services/usdata/ServiceAgent.h"
#include "services/usdata/UsDataService.h"

std::shared_ptr<ServiceAgent> ServiceAgent::standardServiceAgent()
{
    // A weak pointer, so the agent ends with its last holder and the next call makes another.
    static std::weak_ptr<ServiceAgent> shared;
    std::shared_ptr<ServiceAgent> agent = shared.lock();
    if (!agent) {
        agent = std::make_shared<ServiceAgent>();
        shared = agent;
    }
    return agent;
}

ServiceAgent::ServiceAgent()
    : m_usdataService(UsDataService::instance())
{
}

void ServiceAgent::checkResUpdate()
{
    // The service is never destroyed outside tests; ask for the live one.
    if (m_usdataService && UsDataService::existingInstance() == m_usdataService)
        m_usdataService->checkResUpdate();
}
