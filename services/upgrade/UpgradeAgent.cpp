/*
 * Passes a request for a check down to the upgrade service and its result back up to the delegate.
 * startUpgrade arms the browser task and lets the service start it if it is due; the answer
 * arrives later through UpgradeListener, which decodes the reply's texts and calls showUpgrade.
 * The agent owns the listener while the service keeps only a raw pointer to it, so construction
 * registers it and destruction takes it back. The agent uses its own raw service pointer to the
 * end, so the service must outlive it.
 */
#include "services/upgrade/UpgradeAgent.h"

#include "services/proto/UpgradeMessages.h"
#include "services/upgrade/IUpgradeListener.h"
#include "services/upgrade/UpgradeService.h"
#include "services/upgrade/UpgradeTask.h"
#include <QTextCodec>

namespace {

// Strict UTF-8: bytes that are not valid UTF-8 give an empty text.
QString strictUtf8(const PBBytes& bytes)
{
    const QByteArray raw = bytes.toByteArray();
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(raw.constData(), raw.size(), &state);
    return state.invalidChars == 0 ? text : QString();
}

// Weak, so this static does not keep the agent alive: it dies with its last holder, and the next
// request makes a new one.
std::weak_ptr<UpgradeAgent>& standard()
{
    static std::weak_ptr<UpgradeAgent> agent;
    return agent;
}

constexpr int kMaxNewsLines = 5;

} // namespace

// The service's listener: results of automatic checks are shown only for an
// offer; those the user asked for always.
class UpgradeListener final : public IUpgradeListener {
public:
    explicit UpgradeListener(UpgradeAgent& agent) : m_agent(agent) { }

    // For statuses 1 and 2 the return value decides what becomes of the task: false makes the
    // service drop it, true leaves it in the list.
    bool onUpgradeResult(UpgradeTask* task, int status) override
    {
        if (!task)
            return false;
        if (status != 1) {
            if (task->isAutomatic())
                return false;
            if (status == 2)
                m_agent.showUpgrade(QString(), 0, std::nullopt, QString(), UpgradeResult::NoUpgradeNeeded);
            else if (status == 4)
                m_agent.showUpgrade(QString(), 0, std::nullopt, QString(), UpgradeResult::Failed);
            else
                return false;
            return true;
        }
        const UpgRet* reply = task->reply();
        if (!reply)
            return true;
        QString url;
        int urlType = 0;
        // Any other url_type leaves the address empty and the type 0; the offer is shown all the
        // same.
        if (reply->url_type == 0) {
            url = strictUtf8(reply->url1);
        } else if (reply->url_type == 1) {
            url = QString::fromUtf8(reply->url2.toByteArray());
            urlType = 1;
        }
        std::optional<QStringList> news;
        if (!reply->description.empty())
            news = UpgradeAgent::newsLines(strictUtf8(reply->description));
        m_agent.showUpgrade(url, urlType, news, strictUtf8(reply->version), UpgradeResult::NewVersion);
        return true;
    }

private:
    UpgradeAgent& m_agent;
};

std::shared_ptr<UpgradeAgent> UpgradeAgent::standardUpgradeAgent()
{
    std::shared_ptr<UpgradeAgent> agent = standard().lock();
    if (!agent) {
        agent = std::make_shared<UpgradeAgent>();
        standard() = agent;
    }
    return agent;
}

UpgradeAgent::UpgradeAgent()
    : m_upgradeService(UpgradeService::instance())
    , m_listener(std::make_unique<UpgradeListener>(*this))
{
    m_upgradeService->setListener(m_listener.get());
}

UpgradeAgent::~UpgradeAgent()
{
    // A later agent may have registered its own listener, which must stay.
    if (m_upgradeService->listener() == m_listener.get())
        m_upgradeService->setListener(nullptr);
}

void UpgradeAgent::startUpgrade(bool automatic)
{
    m_upgradeService->addTask(UpgradeTask::kBrowserProduct, automatic);
    m_upgradeService->startDueChecks();
}

void UpgradeAgent::showUpgrade(const QString& url, int urlType, const std::optional<QStringList>& news,
                               const QString& version, UpgradeResult result)
{
    if (m_delegate)
        m_delegate->showUpgradeDialog(url, urlType, news, version, result);
}

QStringList UpgradeAgent::newsLines(const QString& description)
{
    const QString separator = QStringLiteral("\r\n");
    // A text that begins with its first CR LF stays one piece.
    if (description.startsWith(separator))
        return QStringList { description };
    QStringList pieces = description.split(separator, Qt::KeepEmptyParts);
    // Empty pieces count too: of seven pieces the last two go, blank or not.
    while (pieces.size() > kMaxNewsLines)
        pieces.removeLast();
    return pieces;
}
