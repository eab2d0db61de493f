#pragma once
#include <memory>

class UsDataService;

// The user interface's facade of the user-data service: the page agents ask
// it for a resource update check after every finished page load. The class
// keeps the shared agent without owning it; holders keep it alive.
class ServiceAgent {
public:
    // The live shared agent, or a new one bound to the service.
    static std::shared_ptr<ServiceAgent> standardServiceAgent();

    ServiceAgent();
    // UsDataService::checkResUpdate, when the agent is bound.
    void checkResUpdate();

private:
    UsDataService* m_usdataService = nullptr;
};
