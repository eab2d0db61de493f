#pragma once
#include "foundation/bus/IVqController.h"

class StatsAgent;

// The bus controller "Stats": "Global.launch" takes the agent,
// "Stats.FunState" counts the function states, "Rezud.enterBack" ends the
// service and "Rezud.enterFore" starts it again. Its end (the bus's) ends
// the service.
class StatsController final : public IVqController {
public:
    ~StatsController() override;
    void handleMessage(const CommandMessage& message) override;

private:
    StatsAgent* m_statsAgent = nullptr;
};
