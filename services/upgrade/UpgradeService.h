#pragma once
#include "foundation/thread/Timer.h"
#include <QString>
#include <memory>
#include <vector>

class IUpgradeListener;
class UpgradeTask;

// Asks the upgrade server whether a newer browser exists, automatically once
// per cycle and whenever the user asks. Keeps the last check time, the
// server address and the cycle in the "upgradedata" file of the "config"
// folder. Main thread only.
class UpgradeService {
public:
    // Created on first use; its file is read then, so a dispatcher reply that
    // comes first keeps the stored check time.
    static UpgradeService* instance();
    // For tests: a fresh service (file read again) at the next instance().
    static void destroyInstance();
    // The dispatcher's "upd_svr_url" and "upd_interval" go to setServer.
    static void connectToDispatcher();

    UpgradeService();
    ~UpgradeService();

    // Reads the file; a missing or broken one gives the defaults, written at once.
    void loadData();
    bool saveData();
    // A non-empty address and a positive cycle replace the values; the file
    // is written only when both came.
    void setServer(const QString& address, int cycleDays);
    // Creates or re-arms the product's task with the flag.
    void addTask(int product, bool automatic);
    // Starts the timer when a task is due (advancing and saving the check time).
    void startDueChecks();
    bool checkDue();
    void taskFinished(UpgradeTask* task, bool succeeded);

    void setListener(IUpgradeListener* listener) { m_listener = listener; }
    IUpgradeListener* listener() const { return m_listener; }

    double upgradeTime() const { return m_upgradeTime; }
    const QString& upgradeUrl() const { return m_upgradeUrl; }
    int upgradeCycle() const { return m_upgradeCycle; }
    const std::vector<std::unique_ptr<UpgradeTask>>& tasks() const { return m_tasks; }
    static QString dataFilePath();

private:
    void timerFired(Timer<UpgradeService>*);

    std::vector<std::unique_ptr<UpgradeTask>> m_tasks;
    double m_upgradeTime;
    QString m_upgradeUrl;
    int m_upgradeCycle = 7;
    double m_flashLiteTime = 0;
    int m_flashLiteCycle = 0;
    Timer<UpgradeService> m_timer;
    IUpgradeListener* m_listener = nullptr;
};
