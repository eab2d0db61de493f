/*
 * Checks the property popover at two levels: first shown over the root view by its controller,
 * then as a bare table controller fed through updateDataSource. The data comes in the order link,
 * image, page address, size, encoding, and the sections keep that order. A value that is absent
 * gets no section, so the number of sections follows the data. The label sits in the section's
 * single cell and the value in its footer.
 */
#include "tests/browser/menus/MenuTestSupport.h"

#include "browser/menus/PropertyPopoverController.h"

namespace {

class PropertyPopover : public MenuTest {
protected:
    // Asks the table controller for each footer directly, so the result does not depend on which
    // sections are on screen.
    std::vector<QString> footers(PropertyTableViewController& table)
    {
        std::vector<QString> out;
        for (int i = 0; i < table.tableView()->numberOfSections(); ++i)
            out.push_back(table.titleForFooterInSection(*table.tableView(), i));
        return out;
    }
    // Held by value, so it is destroyed with the fixture, after TearDown has let the window go.
    PropertyPopoverController popover;
};

const QString kPage = QStringLiteral("http://p.test/page.html");

} // namespace

TEST_F(PropertyPopover, APopoverOfTheValuesThatArePresent)
{
    // Link and image are absent, which leaves three of the five sections.
    popover.showPropertyAtPoint(ui::Point(300, 300), { std::nullopt, std::nullopt, kPage, QStringLiteral("2KB"), QStringLiteral("UTF-8") }, root.get());
    driver->wait(0.5);
    ASSERT_TRUE(popover.popover());
    EXPECT_TRUE(popover.popover()->isPopoverVisible());
    EXPECT_EQ(popover.popover()->popoverContentSize(), ui::Size(320, 480));
    PropertyTableViewController& table = *popover.tableController();
    EXPECT_EQ(table.headerLabel()->text(), QString::fromUtf16(u"查看属性"));
    EXPECT_EQ(table.tableView()->style(), ui::TableViewStyle::Grouped);
    EXPECT_EQ(table.tableView()->rowHeight(), 32);
    EXPECT_FALSE(table.tableView()->allowsSelection());
    // Must stop the test on a mismatch, since the loop below counts on three sections and three
    // labels.
    ASSERT_EQ(table.tableView()->numberOfSections(), 3);
    const char16_t* labels[] = { u"当前页面URL", u"页面大小", u"页面编码" };
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(table.tableView()->numberOfRowsInSection(i), 1);
        ui::TableViewCell* cell = table.tableView()->cellForRowAtIndexPath(ui::IndexPath { i, 0 });
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->textLabel()->text(), QString::fromUtf16(labels[i]));
        EXPECT_EQ(cell->reuseIdentifier(), QStringLiteral("Brisenda_PropertyTableViewController"));
    }
    EXPECT_EQ(footers(table), (std::vector<QString> { kPage, QStringLiteral("2KB"), QStringLiteral("UTF-8") }));

    // A touch outside lets both go.
    driver->tap(ui::Point(700, 1000));
    // After this wait the controller has given up its popover and table, so the table reference
    // taken above must not be used any more.
    driver->wait(0.5);
    EXPECT_FALSE(popover.popover());
    EXPECT_FALSE(popover.tableController());
}

TEST_F(PropertyPopover, SectionsInIndexOrderAndEmptyTextIsAbsent)
{
    auto owned = platform::makeRef<PropertyTableViewController>();
    PropertyTableViewController& table = *owned;
    // No popover shows this controller, so its view is asked for here, before the updates and the
    // reads of its table view.
    table.view();
    // In the second case the link and the size are empty text and the encoding is nullopt. All
    // three drop out alike, leaving the image and the page address.
    const struct {
        PropertyData data;
        std::vector<const char16_t*> labels;
    } cases[] = {
        { { QStringLiteral("http://l.test/"), QStringLiteral("http://i.test/"), kPage, QStringLiteral("1KB"), QStringLiteral("GBK") },
          { u"选中链接URL", u"选中图片URL", u"当前页面URL", u"页面大小", u"页面编码" } },
        { { QLatin1String(""), QStringLiteral("http://i.test/"), kPage, QLatin1String(""), std::nullopt },
          { u"选中图片URL", u"当前页面URL" } },
    };
    // Both cases go through the same controller, so the second also shows that an update replaces
    // the former sections: two remain, not seven.
    for (const auto& c : cases) {
        table.updateDataSource(c.data);
        std::vector<QString> labels;
        for (const auto& [label, value] : table.dataSource())
            labels.push_back(label);
        std::vector<QString> expected;
        for (const char16_t* l : c.labels)
            expected.push_back(QString::fromUtf16(l));
        EXPECT_EQ(labels, expected);
        EXPECT_EQ(table.tableView()->numberOfSections(), int(expected.size()));
    }
}
