#pragma once
#include "foundation/bus/IVqController.h"
#include "platform/ui/controls/AlertView.h"
#include "services/upgrade/UpgradeAgent.h"
#include <memory>

// The bus controller "Upgrade": "Upgrade.Auto" and "Upgrade.Manual" start a
// check; the result is shown in an alert, and "UpgradeNow" opens the offered
// http or https address in the current page ("PageManager.openUrl").
class UpgradeController final : public IVqController, public UpgradeAgentDelegate, public ui::AlertViewDelegate {
public:
    UpgradeController();
    ~UpgradeController() override;

    void handleMessage(const CommandMessage& message) override;

    void showUpgradeDialog(const QString& url, int urlType, const std::optional<QStringList>& news,
                           const QString& version, UpgradeResult result) override;
    void willPresentAlertView(ui::AlertView& alert) override;
    void alertViewDidDismissWithButtonIndex(ui::AlertView& alert, int index) override;

    // The alert on screen (tests), or null.
    ui::AlertView* alert() const { return m_alert.get(); }

private:
    std::shared_ptr<UpgradeAgent> m_upgradeAgent;
    int m_urlType = 0;
    QString m_url;
    platform::RefPtr<ui::AlertView> m_alert;
};
