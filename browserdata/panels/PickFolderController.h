#pragma once
#include "browserdata/panels/BookmarkEditing.h"
#include "platform/ui/controls/TableViewController.h"

class PickFolderControllerDelegate {
public:
    virtual ~PickFolderControllerDelegate() = default;
    virtual void didSelectedFolder(const QString& path) = 0;
};

// The whole folder tree, "/" first; the chosen folder goes to the opener,
// which pops the picker. Targets a folder may not move to are grey.
class PickFolderController : public ui::TableViewController {
public:
    PickFolderController();

    QString strLocation;
    // Set only while a folder is being edited.
    QString strFromFolderName;
    QString strChangedFolderName;
    QString strOriginLocation;
    PickFolderControllerDelegate* delegate = nullptr;

    const std::vector<FolderPickerRow>& rows() const { return m_folderArray; }

    void viewDidLoad() override;
    int numberOfRowsInSection(ui::TableView&, int) override { return int(m_folderArray.size()); }
    platform::RefPtr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, ui::IndexPath path) override;
    bool canEditRowAtIndexPath(ui::TableView&, ui::IndexPath) override { return false; }
    int indentationLevelForRowAtIndexPath(ui::TableView&, ui::IndexPath path) override;
    std::optional<ui::IndexPath> willSelectRowAtIndexPath(ui::TableView&, ui::IndexPath path) override;
    void didSelectRowAtIndexPath(ui::TableView&, ui::IndexPath path) override;

private:
    std::vector<FolderPickerRow> m_folderArray;
};

// The location row's text: "Bookmark" for the root, else the path without
// its leading "/".
QString folderLocationText(const QString& path);
