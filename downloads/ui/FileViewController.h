/*
 * Declares the table page for downloaded files, which is also the delegate of its own questions.
 * The agent supplies the data, the panel set by setFileDisplayer opens what is not a package, and
 * the alert tag links a question to the action that follows it.
 */
#pragma once
#include "platform/ui/controls/AlertView.h"
#include "platform/ui/controls/TableViewController.h"

#include <memory>

class FileAgent;
class FileDownload;

// The files of the download folder: open, delete, clean, install packages.
class FileViewController : public ui::TableViewController, public ui::AlertViewDelegate {
public:
    // An answer with any tag other than DeleteAllTag is handled as an installation, so a new kind
    // of question needs its own branch there.
    enum AlertTag { DeleteAllTag = 100, InstallTag = 101 };

    FileViewController();
    ~FileViewController() override;

    void setFileDisplayer(FileDownload* panel) { m_fileDisplayer = panel; }
    // Null until viewDidLoad has run.
    FileAgent* fileAgent() const { return m_fileAgent.get(); }
    ui::AlertView* lastAlert() const { return m_alert.get(); }

    void refresh();
    void changeEdittingState();
    void deleteAlert();
    // Deletes at once without asking, and toggles editing afterwards; deleteAlert is the way in
    // that asks first.
    void deleteAllFile();
    void close();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation) override { return true; }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    platform::RefPtr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, ui::IndexPath path) override;
    double heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) override { return 56; }
    bool commitsEditing() const override { return true; }
    void commitEditingStyle(ui::TableView& table, ui::TableViewCellEditingStyle style, ui::IndexPath path) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override;

private:
    void createButtonForNonEditState();
    void setEditBtnStatus();

    std::shared_ptr<FileAgent> m_fileAgent;
    // Not owned. While it is null, tapping a file that is not a package does nothing.
    FileDownload* m_fileDisplayer = nullptr;
    // Stays set after the alert is answered, until another replaces it.
    platform::RefPtr<ui::AlertView> m_alert;
    // Set when an installation is offered, emptied on "Yes"; after "No" it stays until the next
    // offer overwrites it.
    QString m_installPath;
};
