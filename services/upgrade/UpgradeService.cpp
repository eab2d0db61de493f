/*
 * Decides when the browser check runs, and keeps the state it depends on in a text file of
 * key=value lines between a begin and an end marker. A check goes from addTask to startDueChecks,
 * which arms a very short timer; the timer sends the task's request, and the task reports back
 * through taskFinished, which tells the listener and then keeps or drops the task. A new task
 * copies the last check time, so it must be added before startDueChecks moves that time on. The
 * server address and the cycle come from the file and can be replaced by the dispatcher.
 */
#include "services/upgrade/UpgradeService.h"

#include "foundation/files/WholeFileWriter.h"
#include "foundation/resources/ResourceConfig.h"
#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "services/dispatch/DispatcherService.h"
#include "services/proto/UpgradeMessages.h"
#include "services/upgrade/IUpgradeListener.h"
#include "services/upgrade/UpgradeTask.h"
#include "services/usdata/DataFileIO.h"
#include "services/usdata/KeyValueLine.h"
#include <QHash>
#include <QStringList>
#include <algorithm>

namespace {

std::unique_ptr<UpgradeService>& holder()
{
    static std::unique_ptr<UpgradeService> service;
    return service;
}

constexpr int64_t kMaxFileBytes = 64 * 1024;

QString sixDigits(double value)
{
    return QString::asprintf("%.6lg", value);
}

} // namespace

UpgradeService* UpgradeService::instance()
{
    std::unique_ptr<UpgradeService>& service = holder();
    if (!service) {
        service = std::make_unique<UpgradeService>();
        service->loadData();
    }
    return service.get();
}

void UpgradeService::destroyInstance()
{
    holder().reset();
}

void UpgradeService::connectToDispatcher()
{
    // The lambda captures nothing and looks the service up at each call, so it stays usable after
    // destroyInstance and creates the service if there is none.
    DispatcherService::instance()->setUpgradeServerSink(
        [](const QString& address, int interval) { UpgradeService::instance()->setServer(address, interval); });
}

UpgradeService::UpgradeService()
    : m_upgradeTime(platform::Clock::now())
    , m_timer(this, &UpgradeService::timerFired)
{
}

UpgradeService::~UpgradeService() = default;

QString UpgradeService::dataFilePath()
{
    return ResourceConfig::instance().filePath(QStringLiteral("config"), QStringLiteral("upgradedata"));
}

void UpgradeService::loadData()
{
    QByteArray bytes;
    QHash<QString, QString> values;
    bool complete = false;
    const QString path = dataFilePath();
    if (!path.isEmpty() && readDataFile(path, bytes, kMaxFileBytes)) {
        bool begun = false;
        // Lines before the begin marker are skipped, and only a block closed by the end marker
        // counts as complete, so a file cut short gives the defaults as a whole instead of a
        // mixture.
        for (const QString& line : QString::fromUtf8(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            if (!begun) {
                begun = line.contains(QLatin1String("[UpgradeDataBegin]"));
                continue;
            }
            if (line.contains(QLatin1String("[UpgradeDataEnd]"))) {
                complete = true;
                break;
            }
            QString name, value;
            // A key that appears twice keeps its last value.
            if (splitKeyValueLine(line, name, value))
                values.insert(name, value);
        }
    }
    if (!complete) {
        m_upgradeTime = platform::Clock::now();
        m_upgradeUrl.clear();
        m_upgradeCycle = 7;
        m_flashLiteTime = 0;
        m_flashLiteCycle = 30;
        saveData();
        return;
    }
    // A key missing from a complete block reads as 0 or as empty text, not as its default.
    m_upgradeTime = values.value(QStringLiteral("UpgradeTime")).toDouble();
    m_upgradeUrl = values.value(QStringLiteral("UpgradeUrl"));
    m_upgradeCycle = values.value(QStringLiteral("UpgradeCycle")).toInt();
    m_flashLiteTime = values.value(QStringLiteral("UpgradeFlashLiteTime")).toDouble();
    m_flashLiteCycle = values.value(QStringLiteral("UpgradeFlashLiteCycle")).toInt();
}

bool UpgradeService::saveData()
{
    const QString path = dataFilePath();
    if (path.isEmpty())
        return false;
    const QStringList lines {
        QStringLiteral("[UpgradeDataBegin]"),
        QStringLiteral("UpgradeTime=") + sixDigits(m_upgradeTime),
        QStringLiteral("UpgradeUrl=") + m_upgradeUrl,
        QStringLiteral("UpgradeCycle=") + QString::number(m_upgradeCycle),
        QStringLiteral("UpgradeFlashLiteTime=") + sixDigits(m_flashLiteTime),
        QStringLiteral("UpgradeFlashLiteCycle=") + QString::number(m_flashLiteCycle),
        QStringLiteral("[UpgradeDataEnd]"),
    };
    return writeWholeFile(path, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
}

void UpgradeService::setServer(const QString& address, int cycleDays)
{
    if (!address.isEmpty())
        m_upgradeUrl = address;
    if (cycleDays > 0)
        m_upgradeCycle = cycleDays;
    // When only one of the two came, the new value lives in memory until some later saveData
    // writes it.
    if (!address.isEmpty() && cycleDays > 0)
        saveData();
}

void UpgradeService::addTask(int product, bool automatic)
{
    for (const std::unique_ptr<UpgradeTask>& task : m_tasks) {
        if (task->product() == product) {
            // There is one task per product: asking again cancels a request still under way and
            // drops the old reply.
            task->reset();
            task->setAutomatic(automatic);
            return;
        }
    }
    auto task = std::make_unique<UpgradeTask>(*this, product, m_upgradeTime);
    task->setAutomatic(automatic);
    m_tasks.push_back(std::move(task));
}

bool UpgradeService::checkDue()
{
    for (const std::unique_ptr<UpgradeTask>& task : m_tasks) {
        if (task->product() == UpgradeTask::kBrowserProduct && task->isDue(m_upgradeCycle)) {
            // From the run loop, after the caller has returned.
            m_timer.startOneShot(0.0001);
            return true;
        }
    }
    return false;
}

void UpgradeService::startDueChecks()
{
    if (checkDue()) {
        // The task holds its own copy of the earlier time, so moving the service's time on does
        // not stop the check just armed: timerFired still finds it due. The time is saved before
        // any reply comes, so a check that fails later has moved it as well.
        m_upgradeTime = platform::Clock::now();
        saveData();
    }
}

void UpgradeService::timerFired(Timer<UpgradeService>*)
{
    for (const std::unique_ptr<UpgradeTask>& task : m_tasks) {
        if (task->product() == UpgradeTask::kBrowserProduct && task->isDue(m_upgradeCycle)) {
            task->send();
            return;
        }
    }
}

void UpgradeService::taskFinished(UpgradeTask* task, bool succeeded)
{
    if (!task || task->product() != UpgradeTask::kBrowserProduct)
        return;
    // A failure leaves the task in the list whatever the listener returns; a later addTask re-arms
    // it.
    if (!succeeded || !task->reply()) {
        if (m_listener)
            m_listener->onUpgradeResult(task, 4);
        return;
    }
    // Only an upd_rst of 1 is an offer; every other value is reported as no newer version.
    const int status = task->reply()->upd_rst == 1 ? 1 : 2;
    const bool taken = m_listener && m_listener->onUpgradeResult(task, status);
    if (taken)
        return;
    // Out of the list, and deleted once this call (the task's own reply
    // callback) has returned.
    auto it = std::find_if(m_tasks.begin(), m_tasks.end(), [task](const auto& t) { return t.get() == task; });
    if (it != m_tasks.end()) {
        // Ownership moves out first, so the erase below removes only an emptied slot.
        std::shared_ptr<UpgradeTask> finished(std::move(*it));
        m_tasks.erase(it);
        platform::RunLoop::main().post([finished] { });
    }
    checkDue();
}
