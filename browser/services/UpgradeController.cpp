/*
 * Turns upgrade commands from the bus into checks and shows each result in an alert. A command
 * starts the agent, which answers through showUpgradeDialog; dismissing the alert then decides
 * whether the offered address is opened. The alert's tag carries the kind of result from one step
 * to the next, and m_url holds the offered address between them.
 */
#include "browser/services/UpgradeController.h"

#include "foundation/bus/GlobalController.h"
#include "foundation/languages/LanguageImpl.h"
#include "platform/ui/Label.h"
#include <QUrl>

namespace {
QString text(const char* key)
{
    return LanguageImpl::localizedString(QString::fromLatin1(key));
}

bool isWebAddress(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}
} // namespace

UpgradeController::UpgradeController() = default;

UpgradeController::~UpgradeController()
{
    // The agent is shared and may outlive this controller, so the link back is cut, but only if no
    // other delegate has taken its place.
    if (m_upgradeAgent && m_upgradeAgent->delegate() == this)
        m_upgradeAgent->setDelegate(nullptr);
    if (m_alert)
        m_alert->setDelegate(nullptr);
}

void UpgradeController::handleMessage(const CommandMessage& message)
{
    const QString command = message.command();
    const bool automatic = command == QLatin1String("Upgrade.Auto");
    if (!automatic && command != QLatin1String("Upgrade.Manual"))
        return;
    // The agent is fetched on the first command and kept; the delegate is set before the check
    // starts so that its result arrives here.
    if (!m_upgradeAgent) {
        m_upgradeAgent = UpgradeAgent::standardUpgradeAgent();
        m_upgradeAgent->setDelegate(this);
    }
    m_upgradeAgent->startUpgrade(automatic);
}

void UpgradeController::showUpgradeDialog(const QString& url, int urlType, const std::optional<QStringList>& news,
                                          const QString& version, UpgradeResult result)
{
    platform::RefPtr<ui::AlertView> alert;
    switch (result) {
    case UpgradeResult::NewVersion: {
        m_urlType = urlType;
        m_url = url;
        QString newsText;
        // No news counts as an empty list. Lines "A" and "B" give two bulleted lines, each ended
        // by a line break.
        for (const QString& line : news.value_or(QStringList()))
            newsText += QStringLiteral(" \u25CF ") + line + QStringLiteral("\r\n");
        // One pass: neither text is read as a format.
        const QString message = text("DetectNewVer").arg(version, newsText);
        alert = platform::makeRef<ui::AlertView>(text("VerUpgrade"), message, this, text("UpgradeNow"),
                                                 QStringList { text("Cancel") });
        // Tag 0 marks the offer, the only alert whose first button opens an address; tags 1 and 2
        // are plain notices.
        alert->setTag(0);
        break;
    }
    case UpgradeResult::NoUpgradeNeeded:
        alert = platform::makeRef<ui::AlertView>(text("VerUpgrade"), text("NeedNotUpgrade"), this, text("OK"));
        alert->setTag(1);
        break;
    case UpgradeResult::Failed:
        alert = platform::makeRef<ui::AlertView>(text("VerUpgrade"), text("UpgradeFail"), this, text("OK"));
        alert->setTag(2);
        break;
    }
    if (!alert)
        return;
    // An alert that is being replaced stops reporting here, so its late dismissal cannot accept an
    // offer stored by a newer result.
    if (m_alert)
        m_alert->setDelegate(nullptr);
    m_alert = alert;
    alert->show();
}

void UpgradeController::willPresentAlertView(ui::AlertView& alert)
{
    // The news is left-aligned; the title stays centred.
    if (alert.tag() == 0)
        alert.messageLabel()->setTextAlignment(ui::TextAlignment::Left);
}

void UpgradeController::alertViewDidDismissWithButtonIndex(ui::AlertView& alert, int index)
{
    // Read before m_alert is released below, as that may drop the last reference to the alert.
    const bool accepted = alert.tag() == 0 && index == 0;
    if (&alert == m_alert.get())
        m_alert = nullptr;
    if (!accepted)
        return;
    // Only web addresses are opened, whichever field of the offer held them.
    const QString url = m_url;
    // Cleared on acceptance, so one offer opens its address at most once.
    m_url.clear();
    if (!isWebAddress(url))
        return;
    if (GlobalController* bus = GlobalController::instance()) {
        auto message = CommandMessage::make(QStringLiteral("PageManager.openUrl"));
        message->set(QStringLiteral("url"), url);
        bus->postMessage(message, QStringLiteral("PageManager"));
    }
}
