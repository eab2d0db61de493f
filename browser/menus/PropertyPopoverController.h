#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/controls/PopoverController.h"
#include "platform/ui/controls/TableView.h"

// The five page properties in their order (link, image, page address, page
// size, text encoding); an absent one is none.
using PropertyData = std::vector<std::optional<QString>>;

// The grouped table of the properties popover: one section per property
// that has a value, its label in the row and its value in the footer.
class PropertyTableViewController : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr double kWidth = 320;
    static constexpr double kHeight = 480;

    PropertyTableViewController();
    ~PropertyTableViewController() override;

    void updateDataSource(const PropertyData& data);
    const std::vector<std::pair<QString, QString>>& dataSource() const { return m_dataSource; }
    ui::TableView* tableView() const { return m_tableView.get(); }
    ui::Label* headerLabel() const { return m_header.get(); }
    static QString labelAt(int index);

    void loadView() override;
    void viewDidAppear(bool animated) override;

    int numberOfSectionsInTableView(ui::TableView&) override { return int(m_dataSource.size()); }
    int numberOfRowsInSection(ui::TableView&, int) override { return 1; }
    platform::RefPtr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
    QString titleForFooterInSection(ui::TableView&, int section) override;
    ui::View* viewForHeaderInSection(ui::TableView&, int section) override;
    double heightForHeaderInSection(ui::TableView& table, int section) override;

private:
    platform::RefPtr<ui::TableView> m_tableView;
    std::vector<std::pair<QString, QString>> m_dataSource;
    platform::RefPtr<ui::Label> m_header;
};

// Shows the properties at a point; the popover and its table live until a
// touch outside it.
class PropertyPopoverController : public ui::PopoverControllerDelegate {
public:
    PropertyPopoverController();
    ~PropertyPopoverController() override;

    void showPropertyAtPoint(ui::Point point, const PropertyData& data, ui::View* view);
    ui::PopoverController* popover() const { return m_popover.get(); }
    PropertyTableViewController* tableController() const { return m_tableController.get(); }

    void popoverControllerDidDismissPopover(ui::PopoverController&) override;

private:
    platform::RefPtr<ui::PopoverController> m_popover;
    platform::RefPtr<PropertyTableViewController> m_tableController;
};
