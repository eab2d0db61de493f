/*
 * Runs the download screen: a two-section table, unfinished tasks above completed ones, fed from
 * the shared download agent. Command messages attach the agent, add downloads and open the panel;
 * the agent calls back with questions, prompts and refreshes, and row taps, deletions and alert
 * answers go back to it as commands. "Global.launch" has to come first, since downloads are
 * ignored until the agent is held. Questions share one alert, whose tag tells
 * alertViewClickedButtonAtIndex() what the answer is for.
 */
#include "downloads/ui/DownloadViewController.h"
#include "browser/root/AppChrome.h"
#include "downloads/ui/ListEditButtons.h"

#include "browser/guide/ImageBubbleTipsView.h"
#include "browser/startup/RootViewController.h"
#include "downloads/ui/DownloadAgent.h"
#include "downloads/ui/DownloadSizeText.h"
#include "downloads/ui/DownloadedCell.h"
#include "downloads/ui/DownloadingCell.h"
#include "downloads/ui/FileDownload.h"
#include "downloads/ui/IPackageInstaller.h"
#include "downloads/ui/TaskState.h"
#include "downloads/ui/VqInstall.h"
#include "foundation/bus/GlobalController.h"
#include "foundation/device/SystemDevice.h"
#include "foundation/device/SystemMemory.h"
#include "foundation/languages/LanguageImpl.h"
#include "platform/ui/controls/NavigationController.h"
#include "platform/ui/controls/NavigationItem.h"

namespace {

QString text(const char* key) { return LanguageImpl::localizedString(QString::fromLatin1(key)); }

// A text's format with one argument; a text without a place for it gets
// the argument after it, so the name is never lost.
QString formatted(const char* key, const QString& argument)
{
    const QString format = text(key);
    return format.contains(QLatin1String("%1")) ? format.arg(argument) : format + QLatin1Char(' ') + argument;
}

platform::RefPtr<ui::Image> image(const char* name)
{
    return ui::Image::imageNamed(QString::fromLatin1(name));
}

} // namespace

bool canOfferInstallation()
{
    // Nothing can be installed without an installer, writable bundle or not.
    auto installer = IPackageInstaller::current();
    if (!installer || !installer->available())
        return false;
    // Probed where the bundle is now, not where it was at the first probe.
    SystemMemory probe(nullptr, SystemDevice::instance().bundlePath());
    return probe.isBundleWritable();
}

QString fileExtensionLower(const QString& name)
{
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // "x/Name.IPA" gives "ipa". In "a.b/file" the dot at 1 lies before the slash at 3, so the
    // folder's dot is not taken and the result is empty; with neither character both are -1, which
    // is empty too.
    return dot > slash ? name.mid(dot + 1).toLower() : QString();
}

void DownloadController::registerControllerClass()
{
    GlobalController::registerControllerClass(QStringLiteral("Download"), [] { return platform::RefPtr<IVqController>(new DownloadController); });
}

DownloadController::DownloadController()
    : m_screen(platform::makeRef<DownloadViewController>())
{
}

DownloadViewController::DownloadViewController()
    : ui::TableViewController(ui::TableViewStyle::Plain)
{
}

DownloadViewController::~DownloadViewController()
{
    // The alert and the shared agent may outlive the screen, so neither may keep it as delegate.
    // The agent is left alone when another delegate has taken this one's place.
    if (m_alert)
        m_alert->setDelegate(nullptr);
    if (m_downloadAgent && m_downloadAgent->delegate() == this)
        m_downloadAgent->setDelegate(nullptr);
}

void DownloadViewController::handleMessage(const CommandMessage& message)
{
    const QString command = message.command();
    if (command == QLatin1String("Global.launch")) {
        // A repeated launch keeps the agent already held, but makes this screen its delegate
        // again. Holding the agent here also keeps the shared one alive.
        if (!m_downloadAgent)
            m_downloadAgent = DownloadAgent::standardDownloadAgent();
        m_downloadAgent->setDelegate(this);
    } else if (command == QLatin1String("Download.download")) {
        if (!m_downloadAgent)
            return;
        // The length is looked up as int64_t and then as long long, which are distinct types on
        // some platforms; -1 stands for a length not given. isPost counts as true by being
        // present, whatever its value.
        m_downloadAgent->addTask(message.get<QString>(QStringLiteral("url")), message.get<QString>(QStringLiteral("mimeType")),
            message.get<int64_t>(QStringLiteral("length"), message.get<long long>(QStringLiteral("length"), -1)),
            message.get<QString>(QStringLiteral("contentDisposition")), message.has(QStringLiteral("isPost")),
            message.get<QString>(QStringLiteral("refUrl")), message.get<QString>(QStringLiteral("body")),
            message.get<QString>(QStringLiteral("encoding")));
    } else if (command == QLatin1String("Any.showHidePanel")) {
        if (!message.get<bool>(QStringLiteral("showOrHide"), false))
            return;
        ui::ViewController* root = rootViewController();
        if (!root || modalParentShown())
            return;
        auto panel = platform::makeRef<FileDownload>(platform::RefPtr<DownloadViewController>(this));
        panel->setDownloadController(this);
        m_fileDisplayer = panel.get();
        root->presentModalViewController(panel, true);
        if (GlobalController::instance())
            AppChrome::bringBrightnessViewToFront();
    } else if (command == QLatin1String("Download.upgradeDownload")) {
        if (m_downloadAgent)
            m_downloadAgent->addUpgradeTask(message.get<QString>(QStringLiteral("url")));
    }
}

bool DownloadViewController::modalParentShown() const
{
    // The screen sits in one panel at a time.
    return navigationController() != nullptr;
}

void DownloadViewController::showAlert(const QString& title, const QString& message, int tag, bool question)
{
    // The earlier alert may still be on screen; without a delegate, a late tap on it cannot be
    // taken as the answer to the new one.
    if (m_alert)
        m_alert->setDelegate(nullptr);
    // Only a question gets this screen as delegate; "Yes" is then the button with index 1, which
    // the answer handler tests for.
    m_alert = question ? platform::makeRef<ui::AlertView>(title, message, this, text("No"), QStringList { text("Yes") })
                       : platform::makeRef<ui::AlertView>(title, message, nullptr, text("OK"));
    m_alert->setTag(tag);
    m_alert->show();
}

void DownloadViewController::askForActionType(int type, const QString& fileName)
{
    // Kept for the answer, which is worked out from it in alertViewClickedButtonAtIndex().
    m_actionType = type;
    QString message;
    if (type == 0)
        message = formatted("DownloadConfirm", fileName);
    else if (type == 2)
        message = formatted("DownloadOverwriteConfirm", fileName);
    showAlert(QString(), message, QuestionTag, true);
}

void DownloadViewController::showPromptForActionType(int type, const QString& fileName)
{
    // Indexed by type - 3, so 4 gives "DownloadStartFail" and 9 gives "DownloadFail". The null is
    // the place of type 8, which is never looked up because its argument is already the whole
    // message.
    static const char* const seconds[] = { "DownloadFinish", "DownloadStartFail", "DownloadStopFail", "DownloadAlreadyInList",
                                           "DownloadStartAlready", nullptr, "DownloadFail" };
    if (type < 3 || type > 9)
        return;
    QStringList lines { fileName };
    if (type != 8)
        lines << text(seconds[type - 3]);
    // Over the shell's bubble parent, 75 points above its bottom.
    ImageBubbleTipsView::bubbleTipsWithTexts(lines, false)->showInParent(nullptr, -75);
}

void DownloadViewController::upgradePackageDownloaded(const QString& name)
{
    // When installation cannot be offered, the package is announced like any finished download.
    if (canOfferInstallation())
        showAlert(text("InstallTip"), name, InstallTag, true);
    else
        showPromptForActionType(3, name);
}

void DownloadViewController::refresh()
{
    // Agent events can arrive while the screen is hidden; viewWillAppear() catches up with a full
    // refresh.
    if (!m_viewAppearing || !m_downloadAgent)
        return;
    m_downloadAgent->updateTaskList();
    tableView()->reloadData();
    setRightBarButtonItemStatus();
}

void DownloadViewController::refreshAtIndex(int row)
{
    if (!m_viewAppearing || !m_downloadAgent)
        return;
    // A row that has no cell at the moment is filled later by cellForRowAtIndexPath().
    if (ui::TableViewCell* cell = tableView()->cellForRowAtIndexPath(ui::IndexPath { 0, row }))
        fillDownloadingCell(*cell, row);
}

void DownloadViewController::viewDidLoad()
{
    createButtonForNonEditState();
}

void DownloadViewController::viewWillAppear(bool animated)
{
    ui::TableViewController::viewWillAppear(animated);
    // Set before refresh(), which does nothing while the flag is false.
    m_viewAppearing = true;
    refresh();
}

void DownloadViewController::viewWillDisappear(bool animated)
{
    ui::TableViewController::viewWillDisappear(animated);
    m_viewAppearing = false;
    // Leaves edit mode, so that the screen opens again with its normal buttons.
    if (isEditing())
        changeEdittingState();
}

void DownloadViewController::createButtonForNonEditState()
{
    setListEditButtons(*this, false, [this] { changeEdittingState(); }, [this] { close(); });
    setRightBarButtonItemStatus();
}

void DownloadViewController::changeEdittingState()
{
    // The mode flips first, so isEditing() below tells the new one. The second button action
    // closes the panel in normal mode and offers to delete all tasks in edit mode.
    setEditing(!isEditing(), ui::Animated::Yes);
    if (!isEditing()) {
        createButtonForNonEditState();
        return;
    }
    setListEditButtons(*this, true, [this] { changeEdittingState(); }, [this] { deleteAlert(); });
}

void DownloadViewController::setRightBarButtonItemStatus()
{
    // While editing, the buttons belong to edit mode and are left as they are.
    if (isEditing())
        return;
    if (ui::BarButtonItem* button = ui::navigationItemOf(*this).rightBarButtonItem())
        button->setEnabled(m_downloadAgent && !m_downloadAgent->isItemListEmpty());
}

void DownloadViewController::deleteAlert()
{
    if (m_downloadAgent && !m_downloadAgent->isItemListEmpty())
        showAlert(QString(), text("DownloadCleanConfirm"), CleanAllTag, true);
}

void DownloadViewController::deleteAllTask()
{
    // No null test is needed here: the question that leads to this call is asked only while an
    // agent is held.
    m_downloadAgent->deleteAllTask();
    refresh();
    // The clean-up question is raised from an edit-mode button, so this toggle leaves edit mode.
    changeEdittingState();
}

void DownloadViewController::close()
{
    // Dismissing may release the panel and, with it, this screen, so both are kept alive until the
    // call returns.
    platform::RefPtr<DownloadViewController> keep(this);
    if (ui::NavigationController* panel = navigationController()) {
        platform::RefPtr<ui::NavigationController> keepPanel(panel);
        panel->dismissModalViewControllerAnimated(true);
    }
}

int DownloadViewController::numberOfRowsInSection(ui::TableView&, int section)
{
    if (!m_downloadAgent)
        return 0;
    return int(section == 0 ? m_downloadAgent->incompletedList().size() : m_downloadAgent->completedList().size());
}

QString DownloadViewController::titleForHeaderInSection(ui::TableView& table, int section)
{
    const QString format = text(section == 0 ? "Downloading" : "Downloaded");
    const int rows = numberOfRowsInSection(table, section);
    return format.contains(QLatin1String("%1")) ? format.arg(rows) : format;
}

void DownloadViewController::fillDownloadingCell(ui::TableViewCell& base, int row)
{
    // A row outside the current list, or a cell of another class, is left as it was.
    auto* cell = dynamic_cast<DownloadingCell*>(&base);
    if (!cell || row < 0 || row >= int(m_downloadAgent->incompletedList().size()))
        return;
    const TaskState& state = m_downloadAgent->incompletedList()[size_t(row)];
    // The order fixes the meaning of the status: 0 downloading, 1 waiting, 2 paused, 3 error.
    // didSelectRowAtIndexPath() relies on the same numbers.
    static const char* const icons[] = { "download_downloading.png", "download_waiting.png", "download_paused.png", "download_error.png" };
    const int status = state.status();
    if (status >= 0 && status < 4)
        cell->fileTypeImage()->setImage(image(icons[status]));
    cell->fileNameLabel()->setText(state.fileName());
    cell->speedLabel()->setText(formatByteSize(uint64_t(state.speed())) + QStringLiteral("/s"));
    cell->elapsedTimeLabel()->setText(formatElapsedTime(state.elapsedSeconds()));
    cell->fileSizeLabel()->setText(formatByteSize(state.downloadedSize()) + QLatin1Char('/') + formatByteSize(state.totalSize()));
    cell->setProgress(state.progress());
    cell->setState(status == 0);
}

platform::RefPtr<ui::TableViewCell> DownloadViewController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path)
{
    if (path.section == 0) {
        auto cell = table.dequeueReusableCellWithIdentifier(QStringLiteral("Celling"));
        if (!cell)
            cell = platform::makeRef<DownloadingCell>(QStringLiteral("Celling"));
        fillDownloadingCell(*cell, path.row);
        return cell;
    }
    platform::RefPtr<DownloadedCell> cell(dynamic_cast<DownloadedCell*>(table.dequeueReusableCellWithIdentifier(QStringLiteral("Celled")).get()));
    if (!cell) {
        cell = platform::makeRef<DownloadedCell>(QStringLiteral("Celled"));
        // The icon is the same for every completed row, so it is set once and reused cells keep
        // it.
        cell->fileTypeImage()->setImage(image("tabbar/top_tab_favicon_home.png"));
    }
    if (path.row < int(m_downloadAgent->completedList().size())) {
        const TaskState& state = m_downloadAgent->completedList()[size_t(path.row)];
        cell->fileNameLabel()->setText(state.fileName());
        cell->fileSizeLabel()->setText(formatByteSize(state.totalSize()));
    }
    return cell;
}

ui::TableViewCellEditingStyle DownloadViewController::editingStyleForRowAtIndexPath(ui::TableView& table, ui::IndexPath)
{
    return table.isEditing() ? ui::TableViewCellEditingStyle::Delete : ui::TableViewCellEditingStyle::None;
}

void DownloadViewController::commitEditingStyle(ui::TableView&, ui::TableViewCellEditingStyle style, ui::IndexPath path)
{
    if (style != ui::TableViewCellEditingStyle::Delete || !m_downloadAgent)
        return;
    const auto& list = path.section == 0 ? m_downloadAgent->incompletedList() : m_downloadAgent->completedList();
    if (path.row >= int(list.size()))
        return;
    // deleteTask() rebuilds the lists and so ends this reference; the path is built from it before
    // the call, and it must not be used afterwards.
    const TaskState& state = list[size_t(path.row)];
    m_downloadAgent->deleteTask(state.fullPath() + state.fileName());
    refresh();
}

void DownloadViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path)
{
    table.deselectRowAtIndexPath(path, false);
    if (!m_downloadAgent)
        return;
    const auto& list = path.section == 0 ? m_downloadAgent->incompletedList() : m_downloadAgent->completedList();
    if (path.row >= int(list.size()))
        return;
    const TaskState& state = list[size_t(path.row)];
    const QString filePath = state.fullPath() + state.fileName();
    if (path.section == 0) {
        // A tap toggles the task: downloading or waiting (0, 1) stops, paused or failed (2, 3)
        // starts.
        const int status = state.status();
        if (status == 0 || status == 1)
            m_downloadAgent->stopTask(filePath);
        else if (status == 2 || status == 3)
            m_downloadAgent->startTask(filePath);
        return;
    }
    if (fileExtensionLower(state.fileName()) == QLatin1String("ipa")) {
        if (canOfferInstallation()) {
            showAlert(text("InstallTip"), state.fileName(), InstallTag, true);
            // Remembered because the alert shows only the name, while the file may lie outside the
            // cache directory.
            m_installPath = filePath;
        } else {
            showAlert(QString(), text("FileUnsupported"), 0, false);
        }
        return;
    }
    if (m_fileDisplayer)
        m_fileDisplayer->openFile(filePath);
}

void DownloadViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int index)
{
    // Holds the screen until the answer is dealt with, whatever the answer sets off.
    platform::RefPtr<DownloadViewController> keep(this);
    switch (alert.tag()) {
    case QuestionTag:
        // The question type doubles as the answer: "Yes" to type 0 sends AcceptNew (0), "Yes" to
        // type 2 sends AcceptResolving (2), and another button sends Discard (1). The type is read
        // before the call, during which the next question may overwrite m_actionType.
        if (m_downloadAgent && (m_actionType == 0 || m_actionType == 2))
            m_downloadAgent->actForCandidateTask(index == 1 ? m_actionType : int(DownloadAgent::Discard));
        break;
    case CleanAllTag:
        if (index == 1)
            deleteAllTask();
        break;
    case InstallTag:
        // An upgrade offer sets no install path, so its file is looked for in the cache directory
        // under the name in the alert's message.
        if (index == 1) {
            // The offer's own file, wherever it was saved.
            const QString path = !m_installPath.isEmpty() ? m_installPath
                : DownloadAgent::getDownloadCacheDirectory() + QLatin1Char('/') + alert.message();
            VqInstall::install(path, navigationController() ? navigationController()->view() : nullptr);
        }
        // Cleared after "No" as well, so that a later upgrade offer does not pick up this row's
        // file.
        m_installPath.clear();
        break;
    }
}
