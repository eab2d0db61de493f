#pragma once
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/controls/IndexPath.h"
#include "platform/ui/controls/ScrollView.h"
#include "platform/ui/controls/SwipeGestureRecognizer.h"
#include "platform/ui/controls/TableViewCell.h"
#include "platform/ui/controls/TableViewDataSource.h"
#include "platform/ui/controls/TableViewDelegate.h"

namespace ui {

// The tablet's numbering.
enum class TableViewStyle { Plain = 0, Grouped = 1 };
enum class TableViewRowAnimation { Fade = 0, Right = 1, Left = 2, Top = 3, Bottom = 4, None = 5, Middle = 6 };
enum class TableViewScrollPosition { None = 0, Top = 1, Middle = 2, Bottom = 3 };

// A scrolling list of rows in sections. Only the rows on screen have cells;
// cells that scroll away wait under their reuse identifier for the data
// source to dequeue them. A tap selects a row; a horizontal swipe over a row
// offers its delete confirmation (data sources that commit edits only); in
// editing mode every editable row shows its edit control.
class TableView : public ScrollView {
public:
    static constexpr double AnimationDuration = 0.3;

    explicit TableView(const Rect& frame = {}, TableViewStyle style = TableViewStyle::Plain);
    ~TableView() override;

    TableViewStyle style() const { return m_style; }
    TableViewDataSource* dataSource() const { return m_dataSource; }
    void setDataSource(TableViewDataSource* dataSource);
    TableViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(TableViewDelegate* delegate);

    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double height) { m_rowHeight = height; }
    // What a section's header and footer take without a delegate answer.
    double defaultHeaderHeight(int section);
    double defaultFooterHeight(int section);
    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool on) { m_allowsSelection = on; }
    bool allowsSelectionDuringEditing() const { return m_allowsSelectionDuringEditing; }
    void setAllowsSelectionDuringEditing(bool on) { m_allowsSelectionDuringEditing = on; }

    // Asks the data source again for everything; the selection is dropped.
    void reloadData();
    int numberOfSections() const { return int(m_sections.size()); }
    int numberOfRowsInSection(int section) const;

    Rect rectForSection(int section) const;
    Rect rectForHeaderInSection(int section) const;
    Rect rectForFooterInSection(int section) const;
    Rect rectForRowAtIndexPath(IndexPath path) const;
    std::optional<IndexPath> indexPathForRowAtPoint(Point point) const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell* cell) const;
    // The cell of a row on screen, else null.
    TableViewCell* cellForRowAtIndexPath(IndexPath path) const;
    std::vector<TableViewCell*> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    // The header or footer view shown for a section (a title label or the
    // delegate's view), else null.
    View* headerViewForSection(int section) const;
    View* footerViewForSection(int section) const;

    // A cell waiting under the identifier, prepared for reuse, or null.
    RefPtr<TableViewCell> dequeueReusableCellWithIdentifier(const QString& identifier);

    void scrollToRowAtIndexPath(IndexPath path, TableViewScrollPosition position, bool animated);

    // Selection in code: no delegate calls.
    std::optional<IndexPath> indexPathForSelectedRow() const { return m_selected; }
    void selectRowAtIndexPath(std::optional<IndexPath> path, bool animated, TableViewScrollPosition position);
    void deselectRowAtIndexPath(IndexPath path, bool animated);

    bool isEditing() const { return m_editing; }
    virtual void setEditing(bool editing, Animated animated = Animated::No);
    // The row whose delete confirmation is shown, if any.
    std::optional<IndexPath> rowShowingDeleteConfirmation() const { return m_confirming; }

    // The data source has already removed the rows. Counts that do not match
    // are reported and the table reloads instead.
    void deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
    // The data source has already moved the row; its cell follows.
    void moveRowAtIndexPath(IndexPath from, IndexPath to);

    void layoutSubviews() override;
    void touchesBegan(const TouchList& touches, Event& event) override;
    void touchesMoved(const TouchList& touches, Event& event) override;
    void touchesEnded(const TouchList& touches, Event& event) override;
    void touchesCancelled(const TouchList& touches, Event& event) override;

    SwipeGestureRecognizer* swipeToDeleteGestureRecognizer() const { return m_swipe.get(); }
    // Drags a row by its reorder control while editing.
    PanGestureRecognizer* reorderGestureRecognizer() const { return m_reorder.get(); }

protected:
    void didChangeContentOffset() override;

private:
    struct Section {
        double top = 0;
        double headerHeight = 0;
        std::vector<double> rowTops;
        std::vector<double> rowHeights;
        double footerTop = 0;
        double footerHeight = 0;
        double bottom = 0;
        RefPtr<View> header, footer;
    };

    void computeGeometry();
    void placeHeadersAndFooters();
    RefPtr<View> makeSupplementaryView(int section, bool header);
    void layoutVisibleCells();
    void configureCell(TableViewCell& cell, IndexPath path, bool animated = false);
    unsigned stateMaskFor(IndexPath path) const;
    TableViewCellEditingStyle editingStyleFor(IndexPath path);
    bool canEdit(IndexPath path);
    void enqueue(RefPtr<TableViewCell> cell);
    void removeAllCells();
    void animateCellsToTheirRows(bool animated);
    bool checkCounts(const std::vector<int>& expected);

    void handleSwipe(SwipeGestureRecognizer& swipe);
    bool startsOnReorderControl(const Touch& touch) const;
    void handleReorder(PanGestureRecognizer& pan);
    bool remapMovedRow(IndexPath from, IndexPath to);
    void beginDeleteConfirmation(IndexPath path);
    void endDeleteConfirmation();
    void commitEdit(TableViewCellEditingStyle style, IndexPath path);
    void userSelect(IndexPath path);
    void clearTouch();
    double sideInset() const { return m_style == TableViewStyle::Grouped ? 10.0 : 0.0; }

    TableViewStyle m_style;
    TableViewDataSource* m_dataSource = nullptr;
    TableViewDelegate* m_delegate = nullptr;
    double m_rowHeight = 44;
    bool m_allowsSelection = true;
    bool m_allowsSelectionDuringEditing = false;
    bool m_editing = false;
    bool m_loaded = false;
    std::vector<Section> m_sections;
    std::map<IndexPath, RefPtr<TableViewCell>> m_visible;
    std::map<QString, std::vector<RefPtr<TableViewCell>>> m_reusable;
    std::optional<IndexPath> m_selected;
    std::optional<IndexPath> m_confirming;
    bool m_confirmingFromEditControl = false;

    // The touch being followed: the row it began on and what it began on.
    enum class TouchTarget { None, Row, EditControl, DeleteButton, Accessory, EndConfirmation } m_touchTarget = TouchTarget::None;
    std::optional<IndexPath> m_touchRow;

    std::shared_ptr<SwipeGestureRecognizer> m_swipe;
    std::shared_ptr<PanGestureRecognizer> m_reorder;
    std::optional<IndexPath> m_moving;
    Point m_moveStartCenter;
};

} // namespace ui
