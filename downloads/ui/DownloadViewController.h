/*
 * Declares the screen that lists downloads and the bus controller that owns it. A command enters
 * DownloadController::handleMessage and goes on unchanged to the screen, while the agent, the
 * table and the alerts reach the same screen through its three base interfaces. The screen and the
 * FileDownload panel around it refer to each other: the screen holds a plain pointer, which the
 * panel clears when it is destroyed.
 */
#pragma once
#include "downloads/ui/DownloadAgentDelegate.h"
#include "foundation/bus/IVqController.h"
#include "platform/ui/controls/AlertView.h"
#include "platform/ui/controls/TableViewController.h"

#include <QStringList>
#include <functional>
#include <memory>

class DownloadAgent;
class FileDownload;

// The download list: unfinished tasks above, finished below. It answers the
// agent's questions, shows its prompts and opens finished files through the
// panel it sits in.
class DownloadViewController : public ui::TableViewController, public DownloadAgentDelegate, public ui::AlertViewDelegate {
public:
    // Distinct tags for alerts that share this one delegate, so they must stay different from each
    // other.
    enum AlertTag { CleanAllTag = 100, QuestionTag = 101, InstallTag = 102 };

    DownloadViewController();
    ~DownloadViewController() override;

    // The bus's commands, forwarded by the "Download" controller.
    void handleMessage(const CommandMessage& message);
    // Lent, not handed over: the pointer is good only while something still holds the agent.
    DownloadAgent* downloadAgent() const { return m_downloadAgent.get(); }
    FileDownload* fileDisplayer() const { return m_fileDisplayer; }
    // Takes no ownership. The FileDownload destructor resets this to null, but only if it still
    // points at that panel, so a newer panel stays registered.
    void setFileDisplayer(FileDownload* panel) { m_fileDisplayer = panel; }
    ui::AlertView* lastAlert() const { return m_alert.get(); }

    void upgradePackageDownloaded(const QString& name) override;
    void showPromptForActionType(int type, const QString& fileName) override;
    void askForActionType(int type, const QString& fileName) override;
    void refreshAtIndex(int row) override;
    void refresh() override;

    void changeEdittingState();
    void deleteAlert();
    void deleteAllTask();
    void close();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation) override { return true; }

    int numberOfSectionsInTableView(ui::TableView&) override { return 2; }
    int numberOfRowsInSection(ui::TableView&, int section) override;
    QString titleForHeaderInSection(ui::TableView&, int section) override;
    platform::RefPtr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, ui::IndexPath path) override;
    // Both heights centre the 32-high icon of the matching cell class: DownloadingCell has it at y
    // 18 (18 + 32 + 18 = 68), DownloadedCell at y 12 (12 + 32 + 12 = 56). Change the frames there
    // and these numbers together.
    double heightForRowAtIndexPath(ui::TableView&, ui::IndexPath path) override { return path.section == 0 ? 68 : 56; }
    ui::TableViewCellEditingStyle editingStyleForRowAtIndexPath(ui::TableView&, ui::IndexPath) override;
    bool commitsEditing() const override { return true; }
    void commitEditingStyle(ui::TableView&, ui::TableViewCellEditingStyle style, ui::IndexPath path) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override;

private:
    void createButtonForNonEditState();
    void setRightBarButtonItemStatus();
    void showAlert(const QString& title, const QString& message, int tag, bool question);
    void fillDownloadingCell(ui::TableViewCell& cell, int row);
    bool modalParentShown() const;

    std::shared_ptr<DownloadAgent> m_downloadAgent;
    int m_actionType = 0;
    bool m_viewAppearing = false;
    FileDownload* m_fileDisplayer = nullptr;
    platform::RefPtr<ui::AlertView> m_alert;
    // The full path of the package the install offer is about.
    QString m_installPath;
};

// "Download" on the command bus: the download screen it keeps.
class DownloadController : public IVqController {
public:
    static void registerControllerClass();
    DownloadController();
    void handleMessage(const CommandMessage& message) override { m_screen->handleMessage(message); }
    DownloadViewController* screen() const { return m_screen.get(); }

private:
    // Keeps the screen alive as long as the controller, whether or not a panel shows it. It is
    // used without a null check, so it must be set from construction on.
    platform::RefPtr<DownloadViewController> m_screen;
};

// Whether a downloaded package can be offered for installation here.
bool canOfferInstallation();
// FileDownload::fileKindForPath compares the result with entries such as "mp4", so it has to come
// without the dot.
QString fileExtensionLower(const QString& name);
