#pragma once
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class UpgradeListener;
class UpgradeService;

// Results between the agent and the dialog's owner.
enum class UpgradeResult { NewVersion = 0, NoUpgradeNeeded = 1, Failed = 2 };

class UpgradeAgentDelegate {
public:
    virtual ~UpgradeAgentDelegate() = default;
    // news: at most five lines, none when the offer had no description.
    virtual void showUpgradeDialog(const QString& url, int urlType, const std::optional<QStringList>& news,
                                   const QString& version, UpgradeResult result) = 0;
};

// The shell's handle on the upgrade service: it starts checks and turns the
// service's results into dialog requests for its delegate. Main thread.
class UpgradeAgent {
public:
    // The one agent while someone holds it (the upgrade controller does).
    static std::shared_ptr<UpgradeAgent> standardUpgradeAgent();

    UpgradeAgent();
    ~UpgradeAgent();
    UpgradeAgent(const UpgradeAgent&) = delete;
    UpgradeAgent& operator=(const UpgradeAgent&) = delete;

    void startUpgrade(bool automatic);
    void showUpgrade(const QString& url, int urlType, const std::optional<QStringList>& news, const QString& version,
                     UpgradeResult result);

    UpgradeAgentDelegate* delegate() const { return m_delegate; }
    void setDelegate(UpgradeAgentDelegate* delegate) { m_delegate = delegate; }

    // The offer's lines of news: split at CR LF (empty pieces kept), five at most.
    static QStringList newsLines(const QString& description);

private:
    UpgradeService* m_upgradeService;
    std::unique_ptr<UpgradeListener> m_listener;
    UpgradeAgentDelegate* m_delegate = nullptr;
};
