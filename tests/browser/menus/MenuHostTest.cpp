/*
 * Drives the browser's menu host through the interfaces it hands out: a property popover, a
 * free-copy menu and a select popup. Each object comes from a make call on the host. The two that
 * are shown are anchored over the fixture's root view and get half a second of driver time before
 * their results are read, one from the view tree and one from a callback.
 */
#include "tests/browser/menus/MenuTestSupport.h"

#include "browser/menus/BrowserMenuHost.h"
#include "browser/menus/FreelyCopyMenuView.h"
#include "platform/ui/controls/TableView.h"

namespace {

// Depth first, the view itself before its subviews; the first table met wins, and null means there
// is none. The view passed in must not be null.
ui::TableView* findTable(ui::View* view)
{
    if (auto* table = dynamic_cast<ui::TableView*>(view))
        return table;
    for (const auto& sub : view->subviews()) {
        if (ui::TableView* table = findTable(sub.get()))
            return table;
    }
    return nullptr;
}

class MenuHost : public MenuTest {
protected:
    BrowserMenuHost host;
};

} // namespace

// The strings come in the engine's order: page address, size, link, image, encoding.
TEST_F(MenuHost, PropertiesAreListedLinkImagePageSizeEncoding)
{
    std::unique_ptr<IPropertyPopover> popover = host.makePropertyPopover();
    popover->showPropertyAtPoint(ui::Point(200, 200),
                                 { QStringLiteral("http://p.test/"), QStringLiteral("3KB"), QString(), QStringLiteral("http://i.test/a.png"), QStringLiteral("UTF-8") },
                                 root.get());
    driver->wait(0.5);
    std::vector<QString> values;
    ui::TableView* table = findTable(window.get());
    ASSERT_TRUE(table);
    // Each value is the footer of its own section, so reading footers by section gives the order
    // shown. The link is null and gets no section: five strings in, four footers out.
    for (int i = 0; i < table->numberOfSections(); ++i)
        values.push_back(table->dataSource()->titleForFooterInSection(*table, i));
    EXPECT_EQ(values, (std::vector<QString> { QStringLiteral("http://i.test/a.png"), QStringLiteral("http://p.test/"), QStringLiteral("3KB"),
                                              QStringLiteral("UTF-8") }));
}

TEST_F(MenuHost, PopupAndBubble)
{
    EXPECT_EQ(host.freelyCopyMenuSize(), ui::Size(122, 56));
    std::unique_ptr<IFreeCopyMenu> bubble = host.makeFreeCopyMenu();
    ASSERT_TRUE(bubble->view());
    EXPECT_EQ(bubble->view()->bounds().size(), FreelyCopyMenuView::size());

    PopupMenuRecord record;
    record.popupId = 12;
    record.rows = { PopupRow { QStringLiteral("a"), 0, 1, 1 }, PopupRow { QStringLiteral("b"), 0, 1, 0 } };
    // Starts at a value that is neither a row index nor -1, so that a choice of either kind would
    // be noticed.
    int chosen = -2;
    PopupMenuActions actions;
    actions.choose = [&chosen](int row) { chosen = row; };
    std::unique_ptr<IPopupMenuController> popup = host.makePopupMenu(record, std::move(actions));
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->popupId(), 12);
    popup->setRect(ui::Rect(10, 10, 100, 20), root.get());
    driver->wait(0.5);
    popup->dismiss();
    driver->wait(0.5);
    EXPECT_EQ(chosen, -2) << "a dismissal in code sends nothing";
}
