/*
 * Stacks sections and rows in one vertical strip, keeps cells only for rows that meet the bounds,
 * and turns touches into selection, deletion and reordering. computeGeometry() asks for counts and
 * heights and caches them in m_sections; the rect and hit-test functions read that cache, and
 * layoutVisibleCells() uses them to fill m_visible, the map from row to cell. Deleting or moving
 * rows checks the new counts, renames the paths in m_visible, rebuilds the geometry and then
 * slides the cells into place, so the data source has to change before the table is told.
 */
#include "platform/ui/controls/TableView.h"

#include <QDebug>
#include <algorithm>
#include <set>

namespace ui {

namespace {
// A pan that only ever starts on a row's reorder control, so scrolling that
// waits for it is not held back anywhere else.
class ReorderGestureRecognizer : public PanGestureRecognizer {
public:
    ReorderGestureRecognizer(Action action, std::function<bool(const Touch&)> accepts)
        : PanGestureRecognizer(std::move(action)), m_accepts(std::move(accepts)) { }
    void touchesBegan(const TouchList& touches, Event& event) override
    {
        // The base class handles the touch first, and the rejection then overrides whatever state
        // it left. Only the front touch is tested.
        PanGestureRecognizer::touchesBegan(touches, event);
        if (touches.empty() || !m_accepts(*touches.front()))
            setState(GestureState::Failed);
    }

private:
    std::function<bool(const Touch&)> m_accepts;
};
} // namespace

// These defaults lead back to the table's own values, so a delegate that overrides only some
// heights gets the usual ones for the rest.
double TableViewDelegate::heightForRowAtIndexPath(TableView& table, IndexPath) { return table.rowHeight(); }
double TableViewDelegate::heightForHeaderInSection(TableView& table, int section) { return table.defaultHeaderHeight(section); }
double TableViewDelegate::heightForFooterInSection(TableView& table, int section) { return table.defaultFooterHeight(section); }

TableView::TableView(const Rect& frame, TableViewStyle style)
    : ScrollView(frame)
    , m_style(style)
{
    setBackgroundColor(style == TableViewStyle::Grouped ? rgba(197, 204, 212) : whiteColor());
    setAlwaysBounceVertical(true);
    m_swipe = std::make_shared<SwipeGestureRecognizer>(
        [this](GestureRecognizer& g) { handleSwipe(static_cast<SwipeGestureRecognizer&>(g)); });
    m_swipe->direction = SwipeDirectionLeft | SwipeDirectionRight;
    // Off until reloadData() finds a data source that commits edits.
    m_swipe->setEnabled(false);
    addGestureRecognizer(m_swipe);
    // Scrolling waits until a row swipe has been ruled out.
    panGestureRecognizer()->requireGestureRecognizerToFail(m_swipe.get());
    m_reorder = std::make_shared<ReorderGestureRecognizer>(
        [this](GestureRecognizer& g) { handleReorder(static_cast<PanGestureRecognizer&>(g)); },
        [this](const Touch& t) { return startsOnReorderControl(t); });
    m_reorder->maximumNumberOfTouches = 1;
    // Only setEditing() switches this on, since the reorder controls are shown only while editing.
    m_reorder->setEnabled(false);
    addGestureRecognizer(m_reorder);
    panGestureRecognizer()->requireGestureRecognizerToFail(m_reorder.get());
}

TableView::~TableView() = default;

void TableView::setDataSource(TableViewDataSource* dataSource)
{
    m_dataSource = dataSource;
    // Clearing the flag puts the reload off until the next layoutSubviews(), so setting the data
    // source and the delegate one after the other costs one reload rather than two.
    m_loaded = false;
    setNeedsLayout();
}

void TableView::setDelegate(TableViewDelegate* delegate)
{
    m_delegate = delegate;
    ScrollView::setDelegate(delegate);
    m_loaded = false;
    setNeedsLayout();
}

// A view from the delegate decides the height, then a title, then the style. Without either, a
// plain table closes the gap to 0, while a grouped one keeps 10 as space between its sections.
double TableView::defaultHeaderHeight(int section)
{
    if (View* view = m_delegate ? m_delegate->viewForHeaderInSection(*this, section) : nullptr)
        return view->frame().height();
    const bool titled = m_dataSource && !m_dataSource->titleForHeaderInSection(*this, section).isEmpty();
    if (m_style == TableViewStyle::Plain)
        return titled ? 22 : 0;
    return titled ? 46 : 10;
}

double TableView::defaultFooterHeight(int section)
{
    if (View* view = m_delegate ? m_delegate->viewForFooterInSection(*this, section) : nullptr)
        return view->frame().height();
    const bool titled = m_dataSource && !m_dataSource->titleForFooterInSection(*this, section).isEmpty();
    if (m_style == TableViewStyle::Plain)
        return titled ? 22 : 0;
    return titled ? 30 : 10;
}

// Answers from the cached geometry, not from the data source. After the data has changed this is
// still the old count until computeGeometry() runs, and the delete and move code relies on that to
// work out the counts it expects.
int TableView::numberOfRowsInSection(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return 0;
    return int(m_sections[size_t(section)].rowTops.size());
}

// Rebuilds the cache from nothing. The old header and footer views leave the table first, because
// clearing m_sections forgets them and they would otherwise stay on screen. Callers follow up with
// placeHeadersAndFooters() to create the new ones.
void TableView::computeGeometry()
{
    for (Section& s : m_sections) {
        if (s.header)
            s.header->removeFromSuperview();
        if (s.footer)
            s.footer->removeFromSuperview();
    }
    m_sections.clear();
    double y = 0;
    const int count = m_dataSource ? std::max(0, m_dataSource->numberOfSectionsInTableView(*this)) : 0;
    for (int s = 0; s < count; ++s) {
        // Positions run on from section to section. A first section with a header of 22 and three
        // rows of 44 has its rows at 22, 66 and 110 and its footer at 154. Negative counts from
        // the data source are treated as 0.
        Section section;
        section.top = y;
        section.headerHeight = m_delegate ? m_delegate->heightForHeaderInSection(*this, s) : defaultHeaderHeight(s);
        y += section.headerHeight;
        const int rows = std::max(0, m_dataSource->numberOfRowsInSection(*this, s));
        for (int r = 0; r < rows; ++r) {
            const double h = m_delegate ? m_delegate->heightForRowAtIndexPath(*this, { s, r }) : m_rowHeight;
            section.rowTops.push_back(y);
            section.rowHeights.push_back(h);
            y += h;
        }
        section.footerTop = y;
        section.footerHeight = m_delegate ? m_delegate->heightForFooterInSection(*this, s) : defaultFooterHeight(s);
        y += section.footerHeight;
        section.bottom = y;
        m_sections.push_back(std::move(section));
    }
    setContentSize(Size(bounds().width(), y));
}

// The delegate's view wins over a title from the data source. The result is null when there is
// neither, even if the section has reserved height for it, as an untitled grouped section does.
RefPtr<View> TableView::makeSupplementaryView(int section, bool header)
{
    View* given = !m_delegate ? nullptr
        : header            ? m_delegate->viewForHeaderInSection(*this, section)
                            : m_delegate->viewForFooterInSection(*this, section);
    if (given)
        return RefPtr<View>(given);
    const QString title = !m_dataSource ? QString()
        : header            ? m_dataSource->titleForHeaderInSection(*this, section)
                            : m_dataSource->titleForFooterInSection(*this, section);
    if (title.isEmpty())
        return nullptr;
    auto label = makeRef<Label>();
    label->setText(title);
    const bool grouped = m_style == TableViewStyle::Grouped;
    label->setFont(header ? Font::boldSystemFontOfSize(grouped ? 17 : 18) : Font::systemFontOfSize(15));
    label->setTextColor(grouped ? rgba(76, 86, 108) : whiteColor());
    label->setBackgroundColor(grouped ? clearColor() : rgba(144, 159, 170));
    if (grouped && !header)
        label->setTextAlignment(TextAlignment::Center);
    return label;
}

void TableView::placeHeadersAndFooters()
{
    const double width = bounds().width();
    const double inset = m_style == TableViewStyle::Grouped ? 20 : 0;
    for (int s = 0; s < numberOfSections(); ++s) {
        Section& section = m_sections[size_t(s)];
        // The assignment inside the condition is intended: the view is stored and tested in one
        // step, so a section without one keeps a null pointer. In a grouped table 320 wide, the
        // inset of 20 on both sides leaves 280 for the view.
        if (section.headerHeight > 0 && (section.header = makeSupplementaryView(s, true))) {
            section.header->setFrame(Rect(inset, section.top, width - 2 * inset, section.headerHeight));
            addSubview(section.header);
        }
        if (section.footerHeight > 0 && (section.footer = makeSupplementaryView(s, false))) {
            section.footer->setFrame(Rect(inset, section.footerTop, width - 2 * inset, section.footerHeight));
            addSubview(section.footer);
        }
    }
}

View* TableView::headerViewForSection(int section) const
{
    return section >= 0 && section < numberOfSections() ? m_sections[size_t(section)].header.get() : nullptr;
}

View* TableView::footerViewForSection(int section) const
{
    return section >= 0 && section < numberOfSections() ? m_sections[size_t(section)].footer.get() : nullptr;
}

Rect TableView::rectForSection(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return {};
    const Section& s = m_sections[size_t(section)];
    return Rect(0, s.top, bounds().width(), s.bottom - s.top);
}

Rect TableView::rectForHeaderInSection(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return {};
    const Section& s = m_sections[size_t(section)];
    return Rect(0, s.top, bounds().width(), s.headerHeight);
}

Rect TableView::rectForFooterInSection(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return {};
    const Section& s = m_sections[size_t(section)];
    return Rect(0, s.footerTop, bounds().width(), s.footerHeight);
}

// A path that does not exist gives a default Rect. Selecting and scrolling test for that with
// isNull(), so this doubles as the check whether a row exists.
Rect TableView::rectForRowAtIndexPath(IndexPath path) const
{
    if (path.row < 0 || path.row >= numberOfRowsInSection(path.section))
        return {};
    const Section& s = m_sections[size_t(path.section)];
    const double inset = sideInset();
    return Rect(inset, s.rowTops[size_t(path.row)], bounds().width() - 2 * inset, s.rowHeights[size_t(path.row)]);
}

// Only the height of the point counts, so a touch in the side margin of a grouped table still
// finds the row beside it. Headers, footers and the space past the last section give no row.
std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point point) const
{
    for (int s = 0; s < numberOfSections(); ++s) {
        const Section& section = m_sections[size_t(s)];
        if (section.rowTops.empty() || point.y() < section.rowTops.front() || point.y() >= section.footerTop)
            continue;
        // This finds the first row that starts below the point, and the row before it is the hit.
        // With tops at 22, 66 and 110, y = 70 stops at index 2 and gives row 1; y = 66 does too,
        // as a top edge belongs to its own row.
        auto it = std::upper_bound(section.rowTops.begin(), section.rowTops.end(), point.y());
        return IndexPath { s, int(it - section.rowTops.begin()) - 1 };
    }
    return std::nullopt;
}

// Searches the visible cells only, so a cell that is fading out after a delete has no path any
// more.
std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const
{
    for (const auto& [path, visible] : m_visible)
        if (visible.get() == cell)
            return path;
    return std::nullopt;
}

// Null for a row that is scrolled out of view as well as for one that does not exist, so callers
// have to check the result.
TableViewCell* TableView::cellForRowAtIndexPath(IndexPath path) const
{
    auto it = m_visible.find(path);
    return it == m_visible.end() ? nullptr : it->second.get();
}

std::vector<TableViewCell*> TableView::visibleCells() const
{
    std::vector<TableViewCell*> cells;
    for (const auto& [path, cell] : m_visible)
        cells.push_back(cell.get());
    return cells;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const
{
    std::vector<IndexPath> paths;
    for (const auto& [path, cell] : m_visible)
        paths.push_back(path);
    return paths;
}

// Hands out the cell that was pooled last under this identifier, after letting it reset itself.
// Null tells the data source to create a new cell.
RefPtr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const QString& identifier)
{
    auto it = m_reusable.find(identifier);
    if (it == m_reusable.end() || it->second.empty())
        return nullptr;
    RefPtr<TableViewCell> cell = std::move(it->second.back());
    it->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

// The parameter holds its own reference, so leaving the superview cannot destroy the cell before
// it reaches the pool. A cell without an identifier is not pooled and goes away with its last
// reference.
void TableView::enqueue(RefPtr<TableViewCell> cell)
{
    cell->removeFromSuperview();
    if (!cell->reuseIdentifier().isEmpty())
        m_reusable[cell->reuseIdentifier()].push_back(std::move(cell));
}

void TableView::removeAllCells()
{
    // The map is emptied before the cells are taken out of the table, so code that runs during
    // their removal does not find rows that are already on their way out.
    auto cells = std::move(m_visible);
    m_visible.clear();
    for (auto& [path, cell] : cells)
        enqueue(cell);
}

bool TableView::canEdit(IndexPath path)
{
    return m_dataSource && m_dataSource->canEditRowAtIndexPath(*this, path);
}

TableViewCellEditingStyle TableView::editingStyleFor(IndexPath path)
{
    return m_delegate ? m_delegate->editingStyleForRowAtIndexPath(*this, path) : TableViewCellEditingStyle::Delete;
}

// Derives the mask from the table's state rather than from the cell, so it can be asked again
// after any change. Both bits are set for an editable row whose delete button was opened in
// editing mode. An empty m_confirming equals no path.
unsigned TableView::stateMaskFor(IndexPath path) const
{
    unsigned mask = TableViewCellStateDefaultMask;
    if (m_editing && m_dataSource && m_dataSource->canEditRowAtIndexPath(const_cast<TableView&>(*this), path))
        mask |= TableViewCellStateShowingEditControlMask;
    if (m_confirming == path)
        mask |= TableViewCellStateShowingDeleteConfirmationMask;
    return mask;
}

void TableView::configureCell(TableViewCell& cell, IndexPath path, bool animated)
{
    const bool editable = canEdit(path);
    cell.setEditingStyle(editable ? editingStyleFor(path) : TableViewCellEditingStyle::None);
    // editable is true only if there is a data source, so it also guards the call through
    // m_dataSource.
    cell.setShowsReorderControl(m_editing && editable && m_dataSource->canMoveRowAtIndexPath(*this, path));
    if (m_delegate) {
        cell.setIndentationLevel(m_delegate->indentationLevelForRowAtIndexPath(*this, path));
        cell.setShouldIndentWhileEditing(m_delegate->shouldIndentWhileEditingRowAtIndexPath(*this, path));
        cell.setDeleteConfirmationTitle(m_delegate->titleForDeleteConfirmationButtonForRowAtIndexPath(*this, path));
    }
    cell.setEditing(m_editing && editable, animated ? Animated::Yes : Animated::No);
    const unsigned mask = stateMaskFor(path);
    // Comparing first spares the cell a transition to the state it is already in.
    if (cell.stateMask() != mask)
        cell.transitionToState(mask);
    if (cell.isSelected() != (m_selected == path))
        cell.setSelected(m_selected == path);
}

void TableView::layoutVisibleCells()
{
    if (!m_dataSource)
        return;
    // The data source and the delegate are called below and could release the table; this
    // reference keeps it alive until the method returns. Other methods that call out hold one for
    // the same reason.
    RefPtr<TableView> keep(this);
    const Rect visible = bounds();
    // Rows that left the bounds are recycled before new ones are requested, so the data source can
    // reuse those cells in the same pass.
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        if (!rectForRowAtIndexPath(it->first).intersects(visible)) {
            enqueue(it->second);
            it = m_visible.erase(it);
        } else {
            ++it;
        }
    }
    for (int s = 0; s < numberOfSections(); ++s) {
        if (!rectForSection(s).intersects(visible))
            continue;
        for (int r = 0; r < numberOfRowsInSection(s); ++r) {
            const IndexPath path { s, r };
            const Rect rect = rectForRowAtIndexPath(path);
            // Rows are in order from top to bottom: those above the bounds are skipped, and the
            // first one below them ends the section.
            if (rect.bottom() <= visible.top())
                continue;
            if (rect.top() >= visible.bottom())
                break;
            if (m_visible.count(path))
                continue;
            RefPtr<TableViewCell> cell = m_dataSource->cellForRowAtIndexPath(*this, path);
            // The row stays out of m_visible, so the next layout pass asks for it again.
            if (!cell) {
                qWarning("TableView: the data source gave no cell for section %d row %d", s, r);
                continue;
            }
            cell->setFrame(rect);
            configureCell(*cell, path);
            // Index 0 puts the cell behind the other subviews, so headers and footers stay in
            // front of the rows.
            insertSubview(cell, 0);
            // Registered before willDisplayCell(), so the delegate can already look the cell up by
            // its path.
            m_visible[path] = cell;
            // The data source may have changed its labels and image: lay it out now.
            cell->setNeedsLayout();
            cell->layoutIfNeeded();
            if (m_delegate)
                m_delegate->willDisplayCell(*this, *cell, path);
        }
    }
}

// Starts over from the data source. The selection and the open confirmation are dropped, as their
// paths may now name other rows; beginDeleteConfirmation() also detects a reload by this.
void TableView::reloadData()
{
    RefPtr<TableView> keep(this);
    // Set before anything is asked, so a layout pass triggered by one of the calls below does not
    // start a second reload.
    m_loaded = true;
    m_confirming.reset();
    m_selected.reset();
    removeAllCells();
    computeGeometry();
    placeHeadersAndFooters();
    m_swipe->setEnabled(m_dataSource && m_dataSource->commitsEditing());
    layoutVisibleCells();
}

void TableView::layoutSubviews()
{
    if (!m_loaded) {
        reloadData();
        return;
    }
    ScrollView::layoutSubviews();
    // Row rects depend on the table's width, so after a resize the cells on screen are put into
    // their new frames at once, without animation.
    animateCellsToTheirRows(false);
    layoutVisibleCells();
}

// Scrolling leaves the geometry as it is; only the set of visible cells has to follow. Before the
// first load there is no geometry to use.
void TableView::didChangeContentOffset()
{
    if (m_loaded)
        layoutVisibleCells();
}

void TableView::animateCellsToTheirRows(bool animated)
{
    // The targets are worked out first and copied into the closure together with references to the
    // cells, so applying them does not depend on m_visible staying as it is.
    std::vector<std::pair<RefPtr<TableViewCell>, Rect>> moves;
    for (const auto& [path, cell] : m_visible) {
        const Rect target = rectForRowAtIndexPath(path);
        if (cell->frame() != target)
            moves.emplace_back(cell, target);
    }
    if (moves.empty())
        return;
    auto apply = [moves] {
        for (const auto& [cell, target] : moves)
            cell->setFrame(target);
    };
    if (animated)
        View::animate(AnimationDuration, apply);
    else
        apply();
}

void TableView::scrollToRowAtIndexPath(IndexPath path, TableViewScrollPosition position, bool animated)
{
    const Rect rect = rectForRowAtIndexPath(path);
    if (rect.isNull()) {
        qWarning("TableView: no row %d in section %d to scroll to", path.row, path.section);
        return;
    }
    const double h = bounds().height();
    double y = contentOffset().y();
    switch (position) {
    case TableViewScrollPosition::Top: y = rect.top(); break;
    case TableViewScrollPosition::Middle: y = rect.center().y() - h / 2; break;
    case TableViewScrollPosition::Bottom: y = rect.bottom() - h; break;
    // Moves as little as possible: a row that is cut off at the top or bottom is brought to that
    // edge, and a row in full view causes no scrolling.
    case TableViewScrollPosition::None:
        if (rect.top() < y)
            y = rect.top();
        else if (rect.bottom() > y + h)
            y = rect.bottom() - h;
        break;
    }
    // Keeps the offset within the content, and at 0 if the content is shorter than the table. With
    // a height of 400 and content of 1000, centring a row at 900 to 944 asks for 922 - 200 = 722
    // and gets 600.
    y = std::clamp(y, 0.0, std::max(0.0, contentSize().height() - h));
    setContentOffset(Point(contentOffset().x(), y), animated);
}

// Makes no delegate calls; userSelect() adds those for taps. No path, or one that does not exist,
// clears the selection. A selected row without a cell gets its look from configureCell() once it
// scrolls into view.
void TableView::selectRowAtIndexPath(std::optional<IndexPath> path, bool animated, TableViewScrollPosition position)
{
    if (m_selected && m_selected != path)
        if (TableViewCell* old = cellForRowAtIndexPath(*m_selected))
            old->setSelected(false, animated ? Animated::Yes : Animated::No);
    if (path && rectForRowAtIndexPath(*path).isNull())
        path.reset();
    m_selected = path;
    if (!path)
        return;
    if (TableViewCell* cell = cellForRowAtIndexPath(*path))
        cell->setSelected(true, animated ? Animated::Yes : Animated::No);
    if (position != TableViewScrollPosition::None)
        scrollToRowAtIndexPath(*path, position, animated);
}

void TableView::deselectRowAtIndexPath(IndexPath path, bool animated)
{
    if (m_selected == path)
        m_selected.reset();
    if (TableViewCell* cell = cellForRowAtIndexPath(path))
        cell->setSelected(false, animated ? Animated::Yes : Animated::No);
}

void TableView::setEditing(bool editing, Animated animated)
{
    RefPtr<TableView> keep(this);
    // Done before the early return, so setting the mode that is already active still closes an
    // open confirmation.
    endDeleteConfirmation();
    if (m_editing == editing)
        return;
    m_editing = editing;
    m_reorder->setEnabled(editing);
    // Loops over a copy, because configureCell() calls the data source and the delegate, and a
    // reload from there would change m_visible during the loop.
    auto cells = m_visible;
    for (auto& [path, cell] : cells)
        configureCell(*cell, path, animated == Animated::Yes);
}

// Compares the data source's present counts with those the update should have led to. On a
// mismatch it reloads everything and returns false, and the caller must then stop, because its
// paths belong to the old rows.
bool TableView::checkCounts(const std::vector<int>& expected)
{
    bool ok = m_dataSource && m_dataSource->numberOfSectionsInTableView(*this) == int(expected.size());
    for (size_t s = 0; ok && s < expected.size(); ++s) {
        const int now = m_dataSource->numberOfRowsInSection(*this, int(s));
        if (now != expected[s]) {
            qWarning("TableView: section %d has %d rows after the update, %d expected; reloading", int(s), now, expected[s]);
            ok = false;
        }
    }
    if (!ok)
        reloadData();
    return ok;
}

void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation)
{
    RefPtr<TableView> keep(this);
    // Nothing has been laid out yet, so a full load picks up the changed data by itself.
    if (!m_loaded) {
        reloadData();
        return;
    }
    std::vector<int> expected;
    for (int s = 0; s < numberOfSections(); ++s)
        expected.push_back(numberOfRowsInSection(s));
    // The set drops duplicates, so a path that is passed twice lowers the expected count only
    // once.
    const std::set<IndexPath> deleted(paths.begin(), paths.end());
    // The paths refer to the rows before the deletion. They are all checked before any count is
    // lowered, since lower counts would reject valid paths near the end of a section.
    for (const IndexPath& p : deleted) {
        if (p.section < 0 || p.section >= numberOfSections() || p.row < 0 || p.row >= expected[size_t(p.section)]) {
            qWarning("TableView: no row %d in section %d to delete; reloading", p.row, p.section);
            reloadData();
            return;
        }
    }
    for (const IndexPath& p : deleted)
        --expected[size_t(p.section)];
    if (!checkCounts(expected))
        return;

    // A row moves up by the number of deleted rows above it in its own section. With rows 1 and 3
    // deleted, row 0 stays, row 2 becomes 1 and row 4 becomes 2.
    auto shifted = [&deleted](IndexPath p) {
        int before = 0;
        for (const IndexPath& d : deleted)
            before += d.section == p.section && d.row < p.row;
        return IndexPath { p.section, p.row - before };
    };
    std::map<IndexPath, RefPtr<TableViewCell>> remaining;
    std::vector<RefPtr<TableViewCell>> dying;
    for (auto& [path, cell] : m_visible) {
        if (deleted.count(path))
            dying.push_back(cell);
        else
            remaining[shifted(path)] = cell;
    }
    m_visible = std::move(remaining);
    // The selection and the confirmation follow their row to its new index, or end if the row was
    // deleted.
    if (m_selected)
        m_selected = deleted.count(*m_selected) ? std::nullopt : std::optional(shifted(*m_selected));
    if (m_confirming)
        m_confirming = deleted.count(*m_confirming) ? std::nullopt : std::optional(shifted(*m_confirming));

    computeGeometry();
    placeHeadersAndFooters();
    const bool animated = animation != TableViewRowAnimation::None && View::areAnimationsEnabled();
    for (auto& cell : dying) {
        if (!animated) {
            enqueue(cell);
            continue;
        }
        // Kept out of the reuse pool until it has faded.
        View::animate(AnimationDuration, [cell] { cell->setAlpha(0); }, [keep, cell](bool) { keep->enqueue(cell); });
    }
    // The remaining cells move to their new places first; then rows that came into view get cells
    // directly at their final position.
    animateCellsToTheirRows(animated);
    layoutVisibleCells();
}

// Renames the visible cells and the selection for one moved row and rebuilds the geometry, but
// leaves the cells where they are so the caller can animate them. If it returns false, the table
// has already been reloaded.
bool TableView::remapMovedRow(IndexPath from, IndexPath to)
{
    const int sections = numberOfSections();
    // The target is an index in the finished order. In a section of 3 rows it may be 0 to 2 for a
    // move within the section, but 0 to 3 for a row that arrives from another one, as that section
    // grows.
    if (from.section < 0 || from.section >= sections || from.row < 0 || from.row >= numberOfRowsInSection(from.section)
        || to.section < 0 || to.section >= sections || to.row < 0
        || to.row >= numberOfRowsInSection(to.section) + (to.section != from.section)) {
        qWarning("TableView: cannot move row %d of section %d to row %d of section %d; reloading", from.row,
                 from.section, to.row, to.section);
        reloadData();
        return false;
    }
    std::vector<int> expected;
    for (int s = 0; s < sections; ++s)
        expected.push_back(numberOfRowsInSection(s));
    --expected[size_t(from.section)];
    ++expected[size_t(to.section)];
    if (!checkCounts(expected))
        return false;
    // Old paths in their new order.
    std::vector<std::vector<IndexPath>> order(static_cast<size_t>(sections));
    for (int s = 0; s < sections; ++s)
        for (int r = 0; r < numberOfRowsInSection(s); ++r)
            order[size_t(s)].push_back({ s, r });
    // Removing before inserting makes the target count without the moved row. Moving row 0 to 2 in
    // A B C D gives B C D and then B C A D. Within one section, source and target are the same
    // list.
    auto& source = order[size_t(from.section)];
    source.erase(source.begin() + from.row);
    auto& target = order[size_t(to.section)];
    target.insert(target.begin() + to.row, from);
    // Turns the order around into a lookup from old path to new. In that example 0 becomes 2, 1
    // becomes 0, 2 becomes 1, and 3 stays.
    std::map<IndexPath, IndexPath> moved;
    for (int s = 0; s < sections; ++s)
        for (int r = 0; r < int(order[size_t(s)].size()); ++r)
            moved[order[size_t(s)][size_t(r)]] = { s, r };
    std::map<IndexPath, RefPtr<TableViewCell>> remapped;
    for (auto& [path, cell] : m_visible)
        remapped[moved[path]] = cell;
    m_visible = std::move(remapped);
    if (m_selected)
        m_selected = moved[*m_selected];
    computeGeometry();
    placeHeadersAndFooters();
    return true;
}

void TableView::moveRowAtIndexPath(IndexPath from, IndexPath to)
{
    RefPtr<TableView> keep(this);
    if (from == to || !remapMovedRow(from, to))
        return;
    animateCellsToTheirRows(View::areAnimationsEnabled());
    layoutVisibleCells();
}

// The row is found in the table's coordinates, but the control's rect belongs to the cell, so the
// point is converted before the test.
bool TableView::startsOnReorderControl(const Touch& touch) const
{
    if (!m_editing)
        return false;
    const Point p = touch.locationInView(this);
    const auto path = indexPathForRowAtPoint(p);
    TableViewCell* cell = path ? cellForRowAtIndexPath(*path) : nullptr;
    return cell && cell->reorderControlRect().contains(cell->convertPointFromView(p, this));
}

// Began picks up a row, Changed moves its cell up and down, and Ended or Cancelled puts it down.
// The data stays untouched until the row is dropped.
void TableView::handleReorder(PanGestureRecognizer& pan)
{
    RefPtr<TableView> keep(this);
    switch (pan.state()) {
    case GestureState::Began: {
        m_moving = indexPathForRowAtPoint(pan.locationInView(this));
        TableViewCell* cell = m_moving ? cellForRowAtIndexPath(*m_moving) : nullptr;
        if (!cell) {
            m_moving.reset();
            return;
        }
        // Keeps the dragged cell above the rows it passes over.
        bringSubviewToFront(cell);
        m_moveStartCenter = cell->center();
        break;
    }
    case GestureState::Changed:
        if (m_moving)
            if (TableViewCell* cell = cellForRowAtIndexPath(*m_moving))
                cell->setCenter(m_moveStartCenter + Point(0, pan.translationInView(this).y()));
        break;
    case GestureState::Ended:
    case GestureState::Cancelled: {
        if (!m_moving)
            return;
        const IndexPath from = *m_moving;
        m_moving.reset();
        TableViewCell* cell = cellForRowAtIndexPath(from);
        std::optional<IndexPath> proposed;
        if (cell && pan.state() == GestureState::Ended) {
            // Rows stay in their section; past its ends the first or last row.
            const int rows = numberOfRowsInSection(from.section);
            // The cell's centre decides where it lands. With rows of 44 at 0, 44 and 88, a centre
            // at 100 gives row 2; one above the first row gives -1, which is clamped to 0.
            const double y = cell->center().y();
            const Section& section = m_sections[size_t(from.section)];
            auto it = std::upper_bound(section.rowTops.begin(), section.rowTops.end(), y);
            proposed = IndexPath { from.section, std::clamp(int(it - section.rowTops.begin()) - 1, 0, rows - 1) };
        }
        if (proposed && m_delegate)
            proposed = m_delegate->targetIndexPathForMove(*this, from, *proposed);
        if (proposed && *proposed != from && m_dataSource) {
            // The data source moves its row first, because remapMovedRow() compares the counts
            // with it.
            m_dataSource->moveRowAtIndexPath(*this, from, *proposed);
            if (!remapMovedRow(from, *proposed))
                return;
        }
        // Also reached when the drag was cancelled or ended on its own row; the cell then slides
        // back to where it came from.
        animateCellsToTheirRows(View::areAnimationsEnabled());
        layoutVisibleCells();
        break;
    }
    default:
        break;
    }
}

void TableView::handleSwipe(SwipeGestureRecognizer& swipe)
{
    if (swipe.state() != GestureState::Ended || m_editing || !m_dataSource || !m_dataSource->commitsEditing())
        return;
    // Uses the point where the finger came down, since it may have drifted onto another row by the
    // time the swipe is recognised.
    const auto path = indexPathForRowAtPoint(swipe.startLocationInView(this));
    if (!path || !canEdit(*path) || editingStyleFor(*path) != TableViewCellEditingStyle::Delete)
        return;
    beginDeleteConfirmation(*path);
}

void TableView::beginDeleteConfirmation(IndexPath path)
{
    RefPtr<TableView> keep(this);
    // Closing the previous confirmation first means that at most one row shows a delete button.
    endDeleteConfirmation();
    m_confirming = path;
    // Remembers how the confirmation was opened: the delegate hears about the start and end of
    // editing a row only for a swipe, not for the edit control.
    m_confirmingFromEditControl = m_editing;
    if (!m_editing && m_delegate)
        m_delegate->willBeginEditingRowAtIndexPath(*this, path);
    if (m_confirming != path)
        return; // the delegate reloaded
    if (TableViewCell* cell = cellForRowAtIndexPath(path))
        cell->transitionToState(stateMaskFor(path));
}

void TableView::endDeleteConfirmation()
{
    if (!m_confirming)
        return;
    RefPtr<TableView> keep(this);
    const IndexPath path = *m_confirming;
    // Cleared before the mask is computed, so the cell loses its delete button. A nested call from
    // the delegate then finds nothing left to end.
    m_confirming.reset();
    if (TableViewCell* cell = cellForRowAtIndexPath(path))
        cell->transitionToState(stateMaskFor(path));
    if (!m_confirmingFromEditControl && m_delegate)
        m_delegate->didEndEditingRowAtIndexPath(*this, path);
}

void TableView::commitEdit(TableViewCellEditingStyle style, IndexPath path)
{
    RefPtr<TableView> keep(this);
    // Read before m_confirming is cleared, because the answer is needed after the commit.
    const bool swiped = m_confirming == path && !m_confirmingFromEditControl;
    m_confirming.reset();
    m_dataSource->commitEditingStyle(*this, style, path);
    // A data source that kept the row: its confirmation goes away.
    if (TableViewCell* cell = cellForRowAtIndexPath(path))
        if (cell->stateMask() != stateMaskFor(path))
            cell->transitionToState(stateMaskFor(path));
    if (swiped && m_delegate)
        m_delegate->didEndEditingRowAtIndexPath(*this, path);
}

void TableView::userSelect(IndexPath path)
{
    RefPtr<TableView> keep(this);
    // The delegate can choose another row, or stop the selection by returning nothing.
    const std::optional<IndexPath> target = m_delegate ? m_delegate->willSelectRowAtIndexPath(*this, path) : path;
    if (!target)
        return;
    // Tapping the row that is already selected skips the deselection calls but still reports the
    // selection again.
    if (m_selected && *m_selected != *target) {
        const auto old = m_delegate ? m_delegate->willDeselectRowAtIndexPath(*this, *m_selected) : m_selected;
        if (old) {
            deselectRowAtIndexPath(*old, false);
            if (m_delegate)
                m_delegate->didDeselectRowAtIndexPath(*this, *old);
        }
    }
    selectRowAtIndexPath(*target, false, TableViewScrollPosition::None);
    if (m_delegate)
        m_delegate->didSelectRowAtIndexPath(*this, *target);
}

// Only a touch on the row itself highlights the cell, so only that target has a highlight to take
// back.
void TableView::clearTouch()
{
    if (m_touchTarget == TouchTarget::Row && m_touchRow)
        if (TableViewCell* cell = cellForRowAtIndexPath(*m_touchRow))
            cell->setHighlighted(false);
    m_touchTarget = TouchTarget::None;
    m_touchRow.reset();
}

// Decides what the touch is aimed at and remembers the row; apart from the highlight, nothing
// happens until touchesEnded().
void TableView::touchesBegan(const TouchList& touches, Event&)
{
    clearTouch();
    if (touches.empty())
        return;
    const Point p = touches.front()->locationInView(this);
    // While a confirmation is open it takes the touch: on the button it means delete, anywhere
    // else it closes the confirmation and selects nothing.
    if (m_confirming) {
        TableViewCell* cell = cellForRowAtIndexPath(*m_confirming);
        const bool onDelete = cell && cell->deleteButtonRect().contains(cell->convertPointFromView(p, this));
        m_touchTarget = onDelete ? TouchTarget::DeleteButton : TouchTarget::EndConfirmation;
        // Set for both targets, because touchesEnded() ignores a touch that has no row.
        m_touchRow = m_confirming;
        return;
    }
    const auto path = indexPathForRowAtPoint(p);
    TableViewCell* cell = path ? cellForRowAtIndexPath(*path) : nullptr;
    if (!cell)
        return;
    const Point local = cell->convertPointFromView(p, this);
    m_touchRow = path;
    if (m_editing && cell->editControlRect().contains(local)) {
        m_touchTarget = TouchTarget::EditControl;
    } else if (!m_editing && cell->accessoryType() == TableViewCellAccessoryType::DetailDisclosureButton
               && cell->accessoryRect().contains(local)) {
        m_touchTarget = TouchTarget::Accessory;
    } else if (m_editing ? m_allowsSelectionDuringEditing : m_allowsSelection) {
        m_touchTarget = TouchTarget::Row;
        cell->setHighlighted(true);
    } else {
        m_touchRow.reset();
    }
}

void TableView::touchesMoved(const TouchList& touches, Event&)
{
    if (m_touchTarget != TouchTarget::Row || !m_touchRow || touches.empty())
        return;
    // Leaving the row gives up the tap for good; the target is reset, so moving back does not
    // highlight it again.
    if (!rectForRowAtIndexPath(*m_touchRow).contains(touches.front()->locationInView(this)))
        clearTouch();
}

void TableView::touchesEnded(const TouchList& touches, Event&)
{
    RefPtr<TableView> keep(this);
    // Copied because clearTouch() resets both. The highlight is thus gone before any delegate code
    // runs.
    const TouchTarget target = m_touchTarget;
    const std::optional<IndexPath> row = m_touchRow;
    clearTouch();
    if (touches.empty() || !row)
        return;
    const Point p = touches.front()->locationInView(this);
    TableViewCell* cell = cellForRowAtIndexPath(*row);
    switch (target) {
    case TouchTarget::DeleteButton:
        // Lifting the finger away from the button closes the confirmation instead of deleting.
        if (cell && cell->deleteButtonRect().contains(cell->convertPointFromView(p, this)))
            commitEdit(TableViewCellEditingStyle::Delete, *row);
        else
            endDeleteConfirmation();
        break;
    case TouchTarget::EndConfirmation:
        endDeleteConfirmation();
        break;
    case TouchTarget::EditControl: {
        const auto style = editingStyleFor(*row);
        if (!m_dataSource || !m_dataSource->commitsEditing())
            break;
        // Deleting asks for confirmation first, whereas inserting is committed at once.
        if (style == TableViewCellEditingStyle::Delete)
            beginDeleteConfirmation(*row);
        else if (style == TableViewCellEditingStyle::Insert)
            commitEdit(style, *row);
        break;
    }
    case TouchTarget::Accessory:
        if (m_delegate)
            m_delegate->accessoryButtonTappedForRowWithIndexPath(*this, *row);
        break;
    case TouchTarget::Row:
        if (rectForRowAtIndexPath(*row).contains(p))
            userSelect(*row);
        break;
    case TouchTarget::None:
        break;
    }
}

// A cancelled touch acts on nothing, so an open confirmation stays open.
void TableView::touchesCancelled(const TouchList&, Event&)
{
    clearTouch();
}

} // namespace ui
