/*
 * Shows the file agent's listing as table rows and turns taps, row edits and bar buttons into
 * opening, deleting or installing files. viewDidLoad obtains the agent; refresh then rereads the
 * folder before the table reloads, so a row number is also the agent's index. Deleting everything
 * and installing wait for an alert, whose answer returns to alertViewClickedButtonAtIndex and is
 * told apart by tag. A new alert replaces the held one, which loses its delegate first.
 */
#include "downloads/ui/FileViewController.h"
#include "downloads/ui/ListEditButtons.h"

#include "downloads/ui/DownloadSizeText.h"
#include "downloads/ui/DownloadViewController.h"
#include "downloads/ui/DownloadedCell.h"
#include "downloads/ui/FileAgent.h"
#include "downloads/ui/FileDownload.h"
#include "downloads/ui/VqInstall.h"
#include "foundation/languages/LanguageImpl.h"
#include "platform/ui/controls/NavigationController.h"
#include "platform/ui/controls/NavigationItem.h"

namespace {
QString text(const char* key) { return LanguageImpl::localizedString(QString::fromLatin1(key)); }
}

FileViewController::FileViewController()
    : ui::TableViewController(ui::TableViewStyle::Plain)
{
}

FileViewController::~FileViewController()
{
    // The alert is reference-counted and may still be held elsewhere, so its pointer back to this
    // page is cleared before the page goes.
    if (m_alert)
        m_alert->setDelegate(nullptr);
}

void FileViewController::viewDidLoad()
{
    m_fileAgent = FileAgent::standardFileAgent();
    // Needs the agent already set: the Edit button is enabled from its file count.
    createButtonForNonEditState();
}

void FileViewController::viewWillAppear(bool animated)
{
    // Listed afresh each time the page is shown.
    refresh();
    ui::TableViewController::viewWillAppear(animated);
}

void FileViewController::viewWillDisappear(bool animated)
{
    ui::TableViewController::viewWillDisappear(animated);
    // The call below is a toggle, so the check matters: without it, leaving the page in its normal
    // state would switch editing on.
    if (isEditing())
        changeEdittingState();
}

void FileViewController::refresh()
{
    if (!m_fileAgent)
        return;
    // The agent's list is renewed before the table asks for counts and names; the other way round
    // the rows would show the old listing.
    m_fileAgent->updateDirAndFiles();
    tableView()->reloadData();
    setEditBtnStatus();
}

void FileViewController::setEditBtnStatus()
{
    // While editing, the right button is "Complete", which must stay usable even after the last
    // file is deleted.
    if (isEditing())
        return;
    if (ui::BarButtonItem* button = ui::navigationItemOf(*this).rightBarButtonItem())
        button->setEnabled(m_fileAgent && m_fileAgent->fileCount() != 0);
}

void FileViewController::createButtonForNonEditState()
{
    setListEditButtons(*this, false, [this] { changeEdittingState(); }, [this] { close(); });
    setEditBtnStatus();
}

void FileViewController::changeEdittingState()
{
    setEditing(!isEditing(), ui::Animated::Yes);
    // isEditing() already gives the new state here: false means editing has just ended, so "Edit"
    // and "Close" come back.
    if (!isEditing()) {
        createButtonForNonEditState();
        return;
    }
    setListEditButtons(*this, true, [this] { changeEdittingState(); }, [this] { deleteAlert(); });
}

void FileViewController::deleteAlert()
{
    // An earlier alert that is still up must no longer report its answer here.
    if (m_alert)
        m_alert->setDelegate(nullptr);
    m_alert = platform::makeRef<ui::AlertView>(QString(), text("FileDeleteAllConfirm"), this, text("No"), QStringList { text("Yes") });
    m_alert->setTag(DeleteAllTag);
    m_alert->show();
}

void FileViewController::deleteAllFile()
{
    m_fileAgent->deleteAllFiles();
    m_fileAgent->updateDirAndFiles();
    tableView()->reloadData();
    // "Clean" is offered while editing, so this toggle leaves that mode. It comes after the folder
    // is reread, so the restored Edit button is judged by the new count.
    changeEdittingState();
}

void FileViewController::close()
{
    // Dismissing the panel can drop the last references to it and to this page while their methods
    // are still running; both are held until the call returns.
    platform::RefPtr<FileViewController> keep(this);
    if (ui::NavigationController* panel = navigationController()) {
        platform::RefPtr<ui::NavigationController> keepPanel(panel);
        panel->dismissModalViewControllerAnimated(true);
    }
}

int FileViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return m_fileAgent ? m_fileAgent->fileCount() : 0;
}

platform::RefPtr<ui::TableViewCell> FileViewController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path)
{
    platform::RefPtr<DownloadedCell> cell(dynamic_cast<DownloadedCell*>(table.dequeueReusableCellWithIdentifier(QStringLiteral("Celled")).get()));
    // A missing cell, or one of another class, casts to null and a new one is made. The icon is
    // the same for all rows and is set once; name and size are set each time because a reused cell
    // still shows its former row.
    if (!cell) {
        cell = platform::makeRef<DownloadedCell>(QStringLiteral("Celled"));
        cell->fileTypeImage()->setImage(ui::Image::imageNamed(QStringLiteral("tabbar/top_tab_favicon_home.png")));
    }
    cell->fileNameLabel()->setText(m_fileAgent->nameAtIndex(path.row));
    cell->fileSizeLabel()->setText(formatByteSize(m_fileAgent->fileSizeAtIndex(path.row)));
    return cell;
}

void FileViewController::commitEditingStyle(ui::TableView& table, ui::TableViewCellEditingStyle style, ui::IndexPath path)
{
    // The row is removed only when the agent reports success, so a file that could not be deleted
    // stays listed.
    if (style == ui::TableViewCellEditingStyle::Delete && m_fileAgent && m_fileAgent->deleteAtIndex(path.row))
        table.deleteRowsAtIndexPaths({ path }, ui::TableViewRowAnimation::Top);
}

void FileViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path)
{
    table.deselectRowAtIndexPath(path, false);
    if (!m_fileAgent || path.row >= m_fileAgent->fileCount())
        return;
    const QString name = m_fileAgent->nameAtIndex(path.row);
    if (fileExtensionLower(name) != QLatin1String("ipa")) {
        if (m_fileDisplayer)
            m_fileDisplayer->openFile(m_fileAgent->absolutePathAtIndex(path.row));
        return;
    }
    if (m_alert)
        m_alert->setDelegate(nullptr);
    if (canOfferInstallation()) {
        // The full path is kept now, so the answer does not depend on the row still meaning the
        // same file.
        m_installPath = m_fileAgent->absolutePathAtIndex(path.row);
        m_alert = platform::makeRef<ui::AlertView>(text("InstallTip"), name, this, text("No"), QStringList { text("Yes") });
        m_alert->setTag(InstallTag);
    } else {
        // No delegate: this notice has a single button and nothing follows from it.
        m_alert = platform::makeRef<ui::AlertView>(QString(), text("FileUnsupported"), nullptr, text("OK"));
    }
    m_alert->show();
}

void FileViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int index)
{
    // Button 0 is "No", the cancel button; 1 is "Yes", the first of the other titles.
    if (index != 1)
        return;
    platform::RefPtr<FileViewController> keep(this);
    if (alert.tag() == DeleteAllTag) {
        deleteAllFile();
        return;
    }
    // Without a stored path it is rebuilt from the alert, whose message is the file name: folder
    // "/d/" and message "a.ipa" give "/d/a.ipa". No separator is added, so the folder has to end
    // with one.
    const QString path = !m_installPath.isEmpty() ? m_installPath : m_fileAgent->getDirectory() + alert.message();
    m_installPath.clear();
    VqInstall::install(path, navigationController() ? navigationController()->view() : nullptr);
}
